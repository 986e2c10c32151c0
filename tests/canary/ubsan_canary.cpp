// Converts an out-of-range float to int: UndefinedBehaviorSanitizer must stop this.
#include <cstdio>

int main(int argc, char**) {
    volatile float huge = 1e30f * static_cast<float>(argc);
    const int truncated = static_cast<int>(huge);
    std::printf("converted to %d\n", truncated);
    return 0;
}
