/*
 * Table test of SecretPayload::holdsSecret. Each payload string goes through codeOf and must give
 * the expected flag, and each case's name becomes its test name through the lambda at the end.
 */
#include "Models/SecretPayload.h"
#include "support/Codes.h"

#include <gtest/gtest.h>

namespace {

struct SecretCase {
    const char* name;
    QString payload;
    bool secret;
};

class SecretPayloadTest : public ::testing::TestWithParam<SecretCase> {};

TEST_P(SecretPayloadTest, MarksWifiPasswordsAndOneTimePasswordKeys) {
    EXPECT_EQ(SecretPayload::holdsSecret(codeOf(GetParam().payload)), GetParam().secret);
}

// A Wi-Fi code counts when its P field is non-empty, wherever it stands and whatever the case of
// the prefix. The escaped semicolon keeps P:b inside the S value, so that case has no password. An
// otpauth scheme in any case, including migration, counts only at the very start; a secret
// parameter under another scheme does not.
INSTANTIATE_TEST_SUITE_P(
    Payloads, SecretPayloadTest,
    ::testing::Values(
        SecretCase{"wifiWithPassword", QStringLiteral("WIFI:T:WPA;S:ev;P:gizli123;;"), true},
        SecretCase{"wifiPasswordFirst", QStringLiteral(" wifi:P:x;S:ev;;"), true},
        SecretCase{"wifiOpenNetwork", QStringLiteral("WIFI:T:nopass;S:kafe;;"), false},
        SecretCase{"wifiEmptyPassword", QStringLiteral("WIFI:T:WPA;S:ev;P:;;"), false},
        SecretCase{"wifiEscapedSemicolonInName", QStringLiteral("WIFI:S:a\\;P:b;T:nopass;;"), false},
        SecretCase{"otpauth", QStringLiteral("otpauth://totp/Ex:ada?secret=JBFHX9CSUMMI2IFV"), true},
        SecretCase{"otpauthCapitals", QStringLiteral("OTPAUTH://hotp/x?secret=AB&counter=1"), true},
        SecretCase{"otpauthMigration", QStringLiteral("otpauth-migration://offline?data=CjEK"), true},
        SecretCase{"plainText", QStringLiteral("parola: gizli"), false},
        SecretCase{"webAddress", QStringLiteral("https://example.com/?secret=x"), false},
        SecretCase{"otpauthNotAtTheStart", QStringLiteral("see otpauth://totp/x"), false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
