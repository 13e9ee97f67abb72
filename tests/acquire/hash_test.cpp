// The native build's SHA-256 is OpenSSL's: the shared known answers run against it here.
#include "tests/acquire/sha256_cases.h"
