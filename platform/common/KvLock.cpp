#include "common/KvLock.h"

#include <mutex>
#include <new>
#include <vector>

constinit thread_local uint32_t KvLock::t_threadNumber = 0;

namespace {

// Numbers of ended threads are given out again before new ones are counted, so numbers stay
// below the sleepers' bit however many threads come and go.
struct ThreadNumbers {
    std::mutex lock;
    std::vector<uint32_t> ended;
    uint32_t next = 1;
};

// Never destroyed: threads may end after static destruction has begun.
ThreadNumbers& threadNumbers()
{
    static ThreadNumbers* numbers = new ThreadNumbers;
    return *numbers;
}

uint32_t countOutNumber()
{
    ThreadNumbers& numbers = threadNumbers();
    std::lock_guard<std::mutex> hold(numbers.lock);
    DR_ASSERT(numbers.next < 0x80000000u, "fewer than 2^31 threads live at once");
    return numbers.next++;
}

// Set once the thread's number has been given back: locks taken by later thread-exit work
// take a number of their own that is never given back.
constinit thread_local bool t_numberGivenBack = false;

} // namespace

struct KvLock::NumberReturn {
    uint32_t number = 0;
    ~NumberReturn()
    {
        t_threadNumber = 0;
        t_numberGivenBack = true;
        ThreadNumbers& numbers = threadNumbers();
        std::lock_guard<std::mutex> hold(numbers.lock);
        try {
            numbers.ended.push_back(number);
        } catch (const std::bad_alloc&) {
            // The number is not used again: nothing is shared.
        }
    }
};

uint32_t KvLock::numberThisThread() noexcept
{
    if (t_numberGivenBack)
        return t_threadNumber = countOutNumber();
    uint32_t number = 0;
    {
        ThreadNumbers& numbers = threadNumbers();
        std::lock_guard<std::mutex> hold(numbers.lock);
        if (!numbers.ended.empty()) {
            number = numbers.ended.back();
            numbers.ended.pop_back();
        }
    }
    if (number == 0)
        number = countOutNumber();
    static thread_local NumberReturn giveBack;
    giveBack.number = number;
    return t_threadNumber = number;
}
