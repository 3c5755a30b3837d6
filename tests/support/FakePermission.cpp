/*
 * Counts each request, then reports the grant later through the main queue.
 */
#include "support/FakePermission.h"

#include "Utilities/MainQueue.h"

void FakePermission::request(std::function<void(bool granted)> completion) {
    ++requests;
    MainQueue::post([this, completion = std::move(completion)] {
        // A grant already held stays granted even when the answer is false.
        granted = granted || answer;
        if (completion)
            completion(granted);
    });
}
