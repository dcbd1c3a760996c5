// Load hook of the shared object: the library's one constructor tunes the
// OpenMP runtime of the host through its environment, then selects the tier so
// that the first call is dispatched directly. The per-user persistent
// environment has no counterpart here.
#include <cstdlib>

#include "frame/features.h"

namespace {

__attribute__((constructor)) void PixmillLoad() {
    setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
    setenv("KMP_BLOCKTIME", "0", 1);
    pixmill::InitialiseLibrary();
}

}  // namespace
