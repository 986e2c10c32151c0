// Reads one element past a heap array: AddressSanitizer must stop this.
#include <cstdio>
#include <cstdlib>

int main(int argc, char**) {
    volatile int n = 8;
    int* values = new int[n];
    for (int i = 0; i < n; ++i) values[i] = i;
    const int past = values[n + argc - 1];  // argc is 1: index n
    std::printf("read %d past the end\n", past);
    delete[] values;
    return 0;
}
