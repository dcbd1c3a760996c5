// Load hook of the DLL. The C runtime start-up of the DLL runs the static
// initialisers before it calls DllMain with DLL_PROCESS_ATTACH; the library
// has exactly one of its own, kEnvironmentTuning below, which tunes the
// OpenMP runtime of the host through the current user's stored environment
// and the process environment. DllMain then selects the tier, so the first
// call is dispatched directly. Every result is ignored: loading never fails
// on the library's account.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "frame/features.h"

namespace {

// A REG_SZ value of `value` under HKEY_CURRENT_USER\Environment; the byte
// length includes the terminating null.
void StoreUserVariable(const wchar_t* name, const wchar_t* value) {
    const DWORD bytes = DWORD(lstrlenW(value) + 1) * DWORD(sizeof(wchar_t));
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Environment", name, REG_SZ, value, bytes);
}

struct EnvironmentTuning {
    EnvironmentTuning() {
        StoreUserVariable(L"OMP_WAIT_POLICY", L"PASSIVE");
        SetEnvironmentVariableW(L"OMP_WAIT_POLICY", L"PASSIVE");
        StoreUserVariable(L"KMP_BLOCKTIME", L"0");
        SetEnvironmentVariableW(L"KMP_BLOCKTIME", L"0");
    }
};

const EnvironmentTuning kEnvironmentTuning;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) pixmill::InitialiseLibrary();
    return TRUE;
}
