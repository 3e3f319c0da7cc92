#pragma once

#include <future>
#include <thread>
#include <type_traits>
#include <utility>

namespace testsupport {

// Runs `call` on a thread of its own that is left to finish alone: a call that
// hangs fails the wait for its result instead of hanging the test.
template <typename F>
std::future<std::invoke_result_t<F>> runDetached(F call) {
    std::packaged_task<std::invoke_result_t<F>()> task(std::move(call));
    auto result = task.get_future();
    std::thread(std::move(task)).detach();
    return result;
}

} // namespace testsupport
