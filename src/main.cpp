#include <cstdio>

int main() {
    std::fputs("ostrevan: the calibrator window is not built yet; only the numeric core exists.\n", stderr);
    return 1;
}
