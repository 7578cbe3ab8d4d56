#pragma once
// For tests only: a hook that the Secret Service backend runs inside a read, after its search has
// found the item and before it asks for the secret (GetSecrets), so that a test can change the
// keyring in that gap, as another program may (lock it, say). The programs never set it.
//
//   SecretServiceTestSeam::setBetweenSearchAndRead(&lockTheKeyring);
//   ... KeychainStore reads ...
//   SecretServiceTestSeam::setBetweenSearchAndRead(nullptr);

namespace mossgate::SecretServiceTestSeam {

using Hook = void (*)();

// nullptr: none (the default).
void setBetweenSearchAndRead(Hook hook);

}  // namespace mossgate::SecretServiceTestSeam
