// Entry point. The front ends are chosen here once the core exists.
#include <cstdio>

int main() {
    std::puts("Quorvane " QV_VERSION_TEXT);
    return 0;
}
