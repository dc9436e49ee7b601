// Placeholder entry point until the application shell lands: says what the program would do.
#include <cstdio>

int main() {
    std::puts("Quilmar: the application shell is not built yet; the program folder is laid out beside this file.");
    return 0;
}
