// The peer of "orvlogon /?": the smallest C++ program that writes a line, built with the command's
// own compiler, flags and runtime.
#include <iostream>

int main() {
    std::cout << "Hello, world!" << std::endl;
    return 0;
}
