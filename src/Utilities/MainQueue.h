#pragma once

#include <functional>
#include <memory>

// Posts work to the main thread's event loop. The poster never waits; blocks run one at a time on the main
// thread, in the order in which they were posted, also when posted from the main thread itself.
namespace MainQueue {

void post(std::function<void()> block);

// Posts a block that runs only if `object` still exists when its turn comes; it is held weakly until then.
template <typename T, typename Block> void post(const std::weak_ptr<T>& object, Block block) {
    post([object, block = std::move(block)]() mutable {
        if (const std::shared_ptr<T> strong = object.lock())
            block(*strong);
    });
}

} // namespace MainQueue
