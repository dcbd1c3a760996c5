// Loads pixmill.dll (and the test-only pixmill_tiers.dll) into this fresh
// process and checks what loading did and what the DLL exports.
//
//   pixmill_dll_test load   pixmill.dll pixmill_tiers.dll
//       export table (ordinals 1..19, no names), environment and registry
//       after load, tier set at load, the shared cases through every export
//       and through every tier variant this processor runs
//   pixmill_dll_test locked pixmill.dll pixmill_tiers.dll
//       the same load with HKCU\Environment made read-only first: loading
//       succeeds, the process environment is tuned, the stored values stay
//       as they were. Exits with 77 when the key cannot be made read-only.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "built_exports.h"
#include "tests/shared_cases.h"

namespace {

// Totals for the whole process: Check adds to them, and main derives the summary line and the exit
// code from them.
int failures = 0, passes = 0;

// Records a result and carries on. It never stops the test, so a caller whose next steps depend on
// the condition has to test it again and return.
void Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    // Flushed at once so the lines already printed are kept if a later call into a DLL brings the
    // process down.
    std::fflush(stdout);
    (ok ? passes : failures)++;
}

// Used only for lookups that must fail, so the order of the names has no effect on the result.
const char* const kExportNames[19] = {
    "SetPixels32",  "CopyImage8",     "CopyImage32", "CopyChannel4To1", "MergePlanes4",
    "SplitPlanes4", "AddUniformNoise4", "BgraToYCbCr420", "BgraToYuv420", "BgraToNv12",
    "Nv12ToBgra",   "Nv21ToBgra",     "YCbCr420ToBgra", "YvyuToBgra",  "Yuy2ToBgra",
    "UyvyToBgra",   "CopyPixels3To4", "SwapChannels3", "SwapChannels3To4",
};

// Null means the ordinal is not in kBuiltExports. Callers compare that with a null address from
// GetProcAddress, so both sides must agree on absence as well as presence.
const BuiltExport* Built(int ordinal) {
    for (const BuiltExport& e : kBuiltExports)
        if (e.ordinal == ordinal) return &e;
    return nullptr;
}

// MAKEINTRESOURCEA puts the ordinal in the low word of the pointer and leaves the rest zero, which
// is how GetProcAddress tells an ordinal from a name.
void* ByOrdinal(HMODULE m, int ordinal) {
    return reinterpret_cast<void*>(GetProcAddress(m, MAKEINTRESOURCEA(ordinal)));
}
void* ByName(HMODULE m, const char* name) { return reinterpret_cast<void*>(GetProcAddress(m, name)); }

// Asks Windows for the live process environment, not the C runtime's own copy. A result of 0
// covers a missing or empty variable. If the value does not fit, the call returns the size it
// needs, at least 64, so n < 64 rejects a buffer that was not filled.
bool ProcessVariableIs(const wchar_t* name, const wchar_t* value) {
    wchar_t buf[64];
    const DWORD n = GetEnvironmentVariableW(name, buf, 64);
    return n > 0 && n < 64 && std::wcscmp(buf, value) == 0;
}

// Callers pass values that differ from the tuned PASSIVE and 0, so finding those afterwards shows
// that a load wrote them.
void SetProcessVariables(const wchar_t* policy, const wchar_t* blocktime) {
    SetEnvironmentVariableW(L"OMP_WAIT_POLICY", policy);
    SetEnvironmentVariableW(L"KMP_BLOCKTIME", blocktime);
}

// The byte count includes the terminator: ACTIVE is 7 wide characters, 14 bytes. The key is opened
// for writing on each call, so a change to its permissions shows in the next result.
LSTATUS StoreUserValue(const wchar_t* name, const wchar_t* value) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, L"Environment", name, REG_SZ, value,
                           DWORD((std::wcslen(value) + 1) * sizeof(wchar_t)));
}

// The stored value exactly as the registry holds it: type, byte count, text.
bool UserValueIs(const wchar_t* name, const wchar_t* value, DWORD bytes) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Environment", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 0;
    // With no buffer the query only reports the size, which then sets the allocation below.
    bool ok = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    // One extra zeroed character keeps the buffer non-empty even for a value of zero bytes.
    std::vector<BYTE> data(size + sizeof(wchar_t), 0);
    ok = ok && RegQueryValueExW(key, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    // Requiring size to equal bytes also keeps the memcmp below inside the data that was read. The
    // caller's count must include the terminator, so PASSIVE is 8 * 2 = 16.
    if (!ok || type != REG_SZ || size != bytes) {
        std::printf("  %ls: type %lu, %lu bytes\n", name, static_cast<unsigned long>(type),
                    static_cast<unsigned long>(size));
        return false;
    }
    return std::memcmp(data.data(), value, bytes) == 0;
}

// The export directory of a loaded module.
const IMAGE_EXPORT_DIRECTORY* ExportDirectory(HMODULE m) {
    // A module handle is the address of the mapped image, so relative addresses from the headers
    // can be added to it directly.
    const BYTE* base = reinterpret_cast<const BYTE*>(m);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // The 64-bit header layout is assumed. In a 32-bit module the data directory sits at another
    // offset.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& d = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (d.VirtualAddress == 0) return nullptr;
    return reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + d.VirtualAddress);
}

void CheckExportTable(HMODULE dll) {
    const IMAGE_EXPORT_DIRECTORY* dir = ExportDirectory(dll);
    Check(dir != nullptr, "pixmill.dll has an export directory");
    if (dir == nullptr) return;
    // The table index of an ordinal is the ordinal minus Base. The loop below uses o - 1, which is
    // right only for a base of 1.
    Check(dir->Base == 1, "ordinal base 1 (is " + std::to_string(dir->Base) + ")");
    Check(dir->NumberOfFunctions == 19, "19 entries (has " + std::to_string(dir->NumberOfFunctions) + ")");
    Check(dir->NumberOfNames == 0, "no names (has " + std::to_string(dir->NumberOfNames) + ")");

    const BYTE* base = reinterpret_cast<const BYTE*>(dll);
    const DWORD* functions = reinterpret_cast<const DWORD*>(base + dir->AddressOfFunctions);
    std::string present, wrong;
    for (int o = 1; o <= 19; ++o) {
        void* p = ByOrdinal(dll, o);
        const bool built = Built(o) != nullptr;
        // Ordinals past the end of the table count as address 0 instead of reading beyond it.
        const DWORD rva = o <= int(dir->NumberOfFunctions) ? functions[o - 1] : 0;
        if (p) present += " " + std::to_string(o);
        // An ordinal is wrong if it is found but not built, built but not found, or resolved to an
        // address other than the one in this module's own table. The last test would also catch an
        // export forwarded to another DLL.
        if ((p != nullptr) != built || (built && p != base + rva)) wrong += " " + std::to_string(o);
    }
    Check(wrong.empty(), "GetProcAddress by ordinal finds exactly the built exports (" +
                             std::to_string(std::size(kBuiltExports)) + " of 19:" + present + ")" +
                             (wrong.empty() ? "" : "; wrong:" + wrong));
    std::string named;
    for (const char* name : kExportNames)
        if (ByName(dll, name)) named += std::string(" ") + name;
    // TierVariant and PixmillTestTierIndex are entries of the test-only DLL, so finding them here
    // would mean they had reached pixmill.dll too.
    for (const char* name : {"TierVariant", "PixmillTestTierIndex", "DllMain", "InitialiseLibrary"})
        if (ByName(dll, name)) named += std::string(" ") + name;
    Check(named.empty(), "GetProcAddress by name finds nothing" + (named.empty() ? "" : ":" + named));
}

// Every shared row for `tier` through `lookup(ordinal)`.
template <typename Lookup>
void RunSharedCases(const std::string& through, int tier, Lookup lookup) {
    size_t rows = 0;
    std::string diffs;
    for (const auto& table : pixmill::cases::kSharedCaseTables)
        for (size_t i = 0; i < table.count; ++i) {
            const pixmill::cases::Case& c = table.rows[i];
            if (!pixmill::cases::AppliesTo(c, tier)) continue;
            // lookup runs again for every row, not once per ordinal. LoadTest relies on this to
            // reset the tier before each call.
            const std::string d = pixmill::cases::Run(c, lookup(c.ordinal), tier);
            ++rows;
            if (!d.empty()) diffs += std::string("\n  ") + table.family + ": " + c.what + ": " + d;
        }
    // All rows count as one check. The message gives the number of rows that applied and lists
    // each mismatch on its own line.
    Check(diffs.empty(), std::to_string(rows) + " shared cases through " + through + diffs);
}

using TierIndexFn = int();
using ResetFn = void();
using TierVariantFn = void*(int, int);

int LoadTest(const char* dllPath, const char* tiersPath) {
    SetProcessVariables(L"ACTIVE", L"200");
    StoreUserValue(L"OMP_WAIT_POLICY", L"ACTIVE");
    StoreUserValue(L"KMP_BLOCKTIME", L"200");

    HMODULE dll = LoadLibraryA(dllPath);
    Check(dll != nullptr, "pixmill.dll loads");
    if (!dll) return 1;
    Check(ProcessVariableIs(L"OMP_WAIT_POLICY", L"PASSIVE"), "process holds OMP_WAIT_POLICY=PASSIVE after load");
    Check(ProcessVariableIs(L"KMP_BLOCKTIME", L"0"), "process holds KMP_BLOCKTIME=0 after load");
    Check(UserValueIs(L"OMP_WAIT_POLICY", L"PASSIVE", 16), "HKCU\\Environment OMP_WAIT_POLICY is REG_SZ \"PASSIVE\", 16 bytes");
    Check(UserValueIs(L"KMP_BLOCKTIME", L"0", 4), "HKCU\\Environment KMP_BLOCKTIME is REG_SZ \"0\", 4 bytes");

    CheckExportTable(dll);

    // Undoes what loading pixmill.dll set. Without this the next check would pass on the old
    // values even if the second DLL did nothing.
    SetProcessVariables(L"ACTIVE", L"200");
    HMODULE tiers = LoadLibraryA(tiersPath);
    Check(tiers != nullptr, "pixmill_tiers.dll loads");
    if (!tiers) return 1;
    Check(ProcessVariableIs(L"OMP_WAIT_POLICY", L"PASSIVE") && ProcessVariableIs(L"KMP_BLOCKTIME", L"0"),
          "its load tunes the process environment again");
    auto* tierIndex = reinterpret_cast<TierIndexFn*>(ByName(tiers, "PixmillTestTierIndex"));
    auto* reset = reinterpret_cast<ResetFn*>(ByName(tiers, "PixmillTestResetTierIndex"));
    auto* variant = reinterpret_cast<TierVariantFn*>(ByName(tiers, "TierVariant"));
    Check(tierIndex && reset && variant, "pixmill_tiers.dll has its three test entries");
    if (!tierIndex || !reset || !variant) return 1;
    const int tier = tierIndex();  // before any call into the library
    Check(tier >= 0 && tier <= 5, "TierIndex is set at load, before the first call (tier " + std::to_string(tier) + ")");
    // The tier bounds the loops below and is passed to variant, so a value outside 0 to 5 ends the
    // test here.
    if (tier < 0 || tier > 5) return 1;

    // pixmill.dll selected the same tier on this processor; its rows are
    // those of that tier (encoders, decoders and noise differ between tiers).
    RunSharedCases("the exports of pixmill.dll (tier " + std::to_string(tier) + ")", tier,
                   [&](int o) { return ByOrdinal(dll, o); });
    // Stops at the selected tier because these variants are really called, and a higher one may
    // need instructions this processor lacks.
    for (int t = 0; t <= tier; ++t)
        RunSharedCases("the tier-" + std::to_string(t) + " variants", t,
                       [&](int o) { return variant(o, t); });
    // Pointers are only compared with null here, never called, so all six tiers can be covered on
    // any processor. An ordinal wrong in two tiers is listed twice.
    std::string gaps;
    for (int o = 1; o <= 19; ++o)
        for (int t = 0; t <= 5; ++t)
            if ((variant(o, t) != nullptr) != (Built(o) != nullptr)) gaps += " " + std::to_string(o);
    Check(gaps.empty(), "every built export has six tier variants" + gaps);

    // DllMain initialises for process attach only: a thread starting and
    // ending (thread attach and detach) leaves a reset tier alone.
    reset();
    Check(tierIndex() == -1, "TierIndex reset to -1");
    HANDLE thread = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
    // Windows sends the detach notification before the thread handle becomes signalled, so after
    // the wait both notifications have been delivered.
    Check(thread && WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0 && tierIndex() == -1,
          "thread attach and detach do not initialise");
    if (thread) CloseHandle(thread);

    // The lazy path still works on Windows: with the tier reset, an export
    // call initialises the library and returns the right answer.
    RunSharedCases("pixmill_tiers.dll, each call starting uninitialised", tier, [&](int o) {
        // Resetting inside the lookup makes every row start uninitialised. A single reset before
        // the run would exercise the lazy path only in the first call.
        reset();
        return ByOrdinal(tiers, o);
    });
    Check(tierIndex() == tier, "lazy initialisation selects the same tier");

    FreeLibrary(tiers);
    FreeLibrary(dll);
    // The environment belongs to the process, not to the DLL that changed it.
    Check(ProcessVariableIs(L"OMP_WAIT_POLICY", L"PASSIVE"), "the variables stay after unload");
    return 0;
}

// Makes HKCU\Environment readable only (with the right to change the DACL
// back) and returns its previous DACL, or an empty vector on failure.
std::vector<BYTE> LockEnvironmentKey() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Environment", 0, READ_CONTROL | WRITE_DAC, &key) != ERROR_SUCCESS)
        return {};
    DWORD n = 0;
    // Called with a size of 0, this fails but stores the needed size in n.
    RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &n);
    std::vector<BYTE> saved(n);
    if (n == 0 || RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, saved.data(), &n) != ERROR_SUCCESS) saved.clear();

    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    // ACCESS_ALLOWED_ACE already contains the first 4 bytes of the SID, so the sum is slightly
    // generous: 8 + 12 + 12 = 32 bytes where 28 would do.
    const DWORD aclBytes = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(everyone);
    std::vector<BYTE> aclBuf(aclBytes);
    PACL acl = reinterpret_cast<PACL>(aclBuf.data());
    InitializeAcl(acl, aclBytes, ACL_REVISION);
    // This is the only entry, so every right it does not name is refused, including setting
    // values. WRITE_DAC must stay in it, or RestoreEnvironmentKey could not open the key.
    AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ | WRITE_DAC, everyone);
    SECURITY_DESCRIPTOR sd;
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    // The descriptor only points to the ACL, so aclBuf has to outlive the RegSetKeySecurity call.
    SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
    if (RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &sd) != ERROR_SUCCESS) saved.clear();
    FreeSid(everyone);
    RegCloseKey(key);
    return saved;
}

// Needs the non-empty descriptor from LockEnvironmentKey. It asks for WRITE_DAC alone, which the
// locked key still grants.
void RestoreEnvironmentKey(std::vector<BYTE>& saved) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Environment", 0, WRITE_DAC, &key) != ERROR_SUCCESS) return;
    RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, saved.data());
    RegCloseKey(key);
}

int LockedTest(const char* dllPath, const char* tiersPath) {
    // The starting values have to be stored before the key is locked, since these writes would be
    // refused afterwards.
    SetProcessVariables(L"ACTIVE", L"200");
    StoreUserValue(L"OMP_WAIT_POLICY", L"ACTIVE");
    StoreUserValue(L"KMP_BLOCKTIME", L"200");
    std::vector<BYTE> saved = LockEnvironmentKey();
    // A real write decides whether the lock holds, because a permission change can be accepted
    // without being enforced.
    const LSTATUS probe = StoreUserValue(L"PIXMILL_PROBE", L"1");
    if (saved.empty() || probe == ERROR_SUCCESS) {
        std::printf("skipped: HKCU\\Environment cannot be made read-only here (probe write: %ld)\n", long(probe));
        if (!saved.empty()) RestoreEnvironmentKey(saved);
        return 77;
    }
    std::printf("HKCU\\Environment is read-only (a write gives %ld)\n", long(probe));

    HMODULE dll = LoadLibraryA(dllPath);
    Check(dll != nullptr, "pixmill.dll loads while HKCU\\Environment is read-only");
    Check(ProcessVariableIs(L"OMP_WAIT_POLICY", L"PASSIVE") && ProcessVariableIs(L"KMP_BLOCKTIME", L"0"),
          "the process environment is tuned all the same");
    // ACTIVE takes 7 * 2 = 14 bytes and 200 takes 4 * 2 = 8, terminators included.
    Check(UserValueIs(L"OMP_WAIT_POLICY", L"ACTIVE", 14) && UserValueIs(L"KMP_BLOCKTIME", L"200", 8),
          "the stored values are unchanged");
    HMODULE tiers = LoadLibraryA(tiersPath);
    auto* tierIndex = tiers ? reinterpret_cast<TierIndexFn*>(ByName(tiers, "PixmillTestTierIndex")) : nullptr;
    Check(tierIndex && tierIndex() >= 0 && tierIndex() <= 5, "the tier is selected at load all the same");
    if (dll && tierIndex)
        RunSharedCases("the exports of pixmill.dll", tierIndex(), [&](int o) { return ByOrdinal(dll, o); });
    // The permissions are stored in the registry and outlast the process. A failed load above is
    // therefore recorded without returning, so that this line is still reached.
    RestoreEnvironmentKey(saved);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "load") != 0 && std::strcmp(argv[1], "locked") != 0)) {
        std::fprintf(stderr, "usage: %s load|locked pixmill.dll pixmill_tiers.dll\n", argv[0]);
        return 2;
    }
    const int r = std::strcmp(argv[1], "load") == 0 ? LoadTest(argv[2], argv[3]) : LockedTest(argv[2], argv[3]);
    // A skip keeps its own exit code and prints no totals.
    if (r == 77) return r;
    std::printf("%d passed, %d failed\n", passes, failures);
    // r is 1 when LoadTest had to stop early. Exit codes are 0 for success, 1 for failure, 2 for
    // wrong usage and 77 for a skip.
    return failures == 0 && r == 0 ? 0 : 1;
}
