// Loads the shared objects into this fresh process, after setting the two
// tuning variables to other values, and checks what loading did.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Runs as a small program given the paths of two shared objects: it opens each with dlopen, then
// checks the environment, the names dlsym can find and the tier in use. A failed check is only
// counted, so the later ones still run, and the exit status is 0 only when none failed.
int failures = 0, passes = 0;

void Check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    (ok ? passes : failures)++;
}

bool EnvIs(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v != nullptr && std::strcmp(v, value) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s libpixmill.so libpixmill_tiers.so\n", argv[0]);
        return 2;
    }
    // Both variables start at values other than the expected ones, so the checks after dlopen can
    // pass only if loading rewrote them.
    setenv("OMP_WAIT_POLICY", "ACTIVE", 1);
    setenv("KMP_BLOCKTIME", "200", 1);

    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    Check(lib != nullptr, "the production library loads");
    Check(EnvIs("OMP_WAIT_POLICY", "PASSIVE"), "OMP_WAIT_POLICY=PASSIVE after load");
    Check(EnvIs("KMP_BLOCKTIME", "0"), "KMP_BLOCKTIME=0 after load");
    Check(dlsym(lib, "CopyPixels3To4") != nullptr, "exports are reachable by name");
    Check(dlsym(lib, "TierVariant") == nullptr, "the production library has no TierVariant");
    Check(dlsym(lib, "_ZN7pixmill9TierIndexE") == nullptr, "internal symbols stay hidden");

    // Without this reset, a PASSIVE left by the first library would satisfy the check on the
    // second one.
    setenv("OMP_WAIT_POLICY", "ACTIVE", 1);
    void* tiers = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    Check(tiers != nullptr, "the tier library loads");
    Check(EnvIs("OMP_WAIT_POLICY", "PASSIVE"), "its load hook runs too");
    auto tierIndex = reinterpret_cast<int (*)()>(dlsym(tiers, "PixmillTestTierIndex"));
    Check(tierIndex != nullptr && tierIndex() >= 0 && tierIndex() <= 5,
          "the tier is selected at load, before any call");

    std::printf("%d passed, %d failed\n", passes, failures);
    return failures == 0 ? 0 : 1;
}
