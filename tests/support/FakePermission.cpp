#include "support/FakePermission.h"

bool FakePermission::request() {
    ++requests;
    granted = granted || answer;
    return granted;
}
