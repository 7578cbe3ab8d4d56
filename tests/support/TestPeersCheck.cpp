// The setup of the CTest fixture `keyring`: fails, with what is missing, outside the test keyring.

#include <iostream>

#include "support/TestPeers.hpp"

int main() {
    if (const auto missing = mossgate::testsupport::TestPeers::missingKeyring()) {
        std::cerr << *missing << "\n";
        return 1;
    }
    return 0;
}
