#pragma once
// The machine's own trust: the roots of the local machine's Root store, never the ones only the
// current user trusts (the user's Root store, which any program of the user can add to).
#include <windows.h>

#include <wincrypt.h>

#include "core/error.h"

namespace darvia {

// Releases a certificate context (none: nothing).
void freeCertificate(PCCERT_CONTEXT cert);

// Whether the certificate is in the local machine's Root store.
bool inMachineRoot(PCCERT_CONTEXT root);

// The certificate's chain as the machine's own chain engine builds it (the machine's stores, the
// certificates in `extra` besides), with its root in the machine's Root store and no fault in it
// but revocation, which the caller checks on its own terms. An Italian error otherwise.
Error chainOnMachineRoots(PCCERT_CONTEXT cert, HCERTSTORE extra);

}  // namespace darvia
