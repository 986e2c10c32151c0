// Two threads increment one plain counter: ThreadSanitizer must stop this.
#include <cstdio>
#include <thread>

int main() {
    long counter = 0;
    auto work = [&counter] {
        for (int i = 0; i < 100000; ++i) ++counter;
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    std::printf("counter %ld\n", counter);
    return 0;
}
