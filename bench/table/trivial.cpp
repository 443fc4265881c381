// The floor of process start-up: a C++ program that does nothing, linked
// the default way.
#include <iostream>

int main()
{
    return std::cout ? 0 : 1;
}
