// Windows vault: the Credential Manager of the user who runs the command.
//
// One generic credential per system:
//   target    "Orvane/Security/" + the system name (upper-cased by the store)
//   user name the user ID as set
//   blob      the password bytes exactly as typed
//   persisted CRED_PERSIST_LOCAL_MACHINE: kept across logons on this machine, not roamed
// Clearing every default logon deletes the credentials under that prefix and nothing else.
//
// Setting, clearing and clearing all take the user's lock first (WriterLock below), so that two
// runs of the command never write the same user's credentials at once: Windows writes a
// credential in one step, but Wine writes its fields one by one, and two overlapping sets could
// leave the user ID of one and the password of the other.
//
// The Credential Manager does not tell upper from lower case in target names, in every letter,
// while the command upper-cases only the ASCII letters of a system name: SYSé and SYSÉ are two
// systems, but one target. A name that Windows would upper-case differently is therefore
// refused, for setting, clearing and reading alike, so that every name the vault takes has a
// target of its own.
#include <windows.h>
#include <sddl.h>
#include <wincred.h>

#include <memory>
#include <string>
#include <vector>

#include "orvcore/ascii.h"
#include "orvshared/handles_win32.h"
#include "signals/held_signals.h"
#include "vault/clear_all_reason.h"
#include "vault/vault.h"

namespace {

constexpr std::string_view kTargetPrefix = "Orvane/Security/";

std::string targetName(std::string_view system) {
    std::string target(kTargetPrefix);
    target.append(system);
    return target;
}

// True when Windows upper-cases `name` (text of the code page) to something else.
bool foldsToAnother(std::string_view name) {
    if (name.empty()) return false;
    const int size = static_cast<int>(name.size());
    const int wideSize = MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0);
    if (wideSize <= 0) return true;
    std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), size, &wide[0], wideSize);
    std::wstring upper(wide.size(), L'\0');
    const int upperSize = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                                        wideSize, &upper[0], wideSize, nullptr, nullptr, 0);
    return upperSize != wideSize || upper != wide;
}

StoreResult ambiguousName(std::string_view system) {
    return StoreResult::failure(
        "the Credential Manager does not tell upper from lower case in names, so the system " +
        std::string(system) +
        " would share its credential with the same name in upper case; give the name with its "
        "letters in upper case.");
}

// A credential the Credential Manager handed out, blob and all: the blob is wiped before the
// memory goes back, since it holds a password.
struct CredentialFree {
    void operator()(CREDENTIALA* credential) const {
        if (credential->CredentialBlob != nullptr)
            SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
        CredFree(credential);
    }
};
using UniqueCredential = std::unique_ptr<CREDENTIALA, CredentialFree>;

// The array that CredEnumerateA hands out: one block holding every credential and its blob.
class CredentialList {
public:
    CredentialList(CREDENTIALA** items, DWORD count) : items_(items), count_(count) {}
    ~CredentialList() {
        if (items_ == nullptr) return;
        for (DWORD i = 0; i < count_; ++i)
            if (items_[i] != nullptr && items_[i]->CredentialBlob != nullptr)
                SecureZeroMemory(items_[i]->CredentialBlob, items_[i]->CredentialBlobSize);
        CredFree(items_);
    }
    CredentialList(const CredentialList&) = delete;
    CredentialList& operator=(const CredentialList&) = delete;

    DWORD size() const { return count_; }
    const CREDENTIALA& operator[](DWORD i) const { return *items_[i]; }

private:
    CREDENTIALA** items_;
    DWORD count_;
};

// The system's own text for `error`, without its line end.
std::string systemErrorText(DWORD error) {
    char* buffer = nullptr;
    const DWORD size = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, error, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    const UniqueLocal<char> owner(buffer);
    std::string text = size != 0 ? std::string(buffer, size) : std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The reason shown to the user: what failed, the system's words for why, the error number, and a
// hint where one helps. It names the system at most, never the password.
//   the Credential Manager did not store the credential: Element not found (error 1168).
StoreResult failure(const char* what, DWORD error) {
    std::string reason = what;
    std::string text = systemErrorText(error);
    while (!text.empty() && text.back() == '.') text.pop_back();
    if (!text.empty()) reason += ": " + text;
    reason += " (error " + std::to_string(error) + ").";
    if (error == ERROR_NO_SUCH_LOGON_SESSION)
        reason +=
            " A network logon, such as one over SSH, has no credential store: run the command "
            "in an interactive logon on this machine.";
    return StoreResult::failure(reason);
}

bool hasPrefixIgnoringCase(const char* text, std::string_view prefix) {
    const std::string_view view = text != nullptr ? text : "";
    return view.size() >= prefix.size() &&
           orvcore::equalsIgnoringAsciiCase(view.substr(0, prefix.size()), prefix);
}

// The user's lock on the command's credentials: a mutex named in a private namespace whose
// boundary holds the user's SID, open to that user alone. Windows lets only a process whose
// token holds those SIDs make the namespace, so another user, in this session or another, can
// neither take the name first nor open the mutex; a name under Local\ could be taken by anyone
// in the session, and would differ between the user's sessions. Where the system has no private
// namespaces (Wine), the name is Local\ with the SID in it and the same access rule. A lock that
// its holder left without releasing (it ended mid-write) counts as taken. The wait is held to
// the vault's bound.
class WriterLock {
public:
    // Takes the lock; `reason` is empty on success.
    explicit WriterLock(std::string& reason) { reason = take(); }
    ~WriterLock() {
        if (mutex_ != nullptr) {
            if (held_) ReleaseMutex(mutex_);
            CloseHandle(mutex_);
        }
        if (namespace_ != nullptr) closeNamespace_(namespace_, 0);
        if (boundary_ != nullptr) deleteBoundary_(boundary_);
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

private:
    using CreateBoundary = HANDLE(WINAPI*)(LPCWSTR, ULONG);
    using AddSid = BOOL(WINAPI*)(HANDLE*, PSID);
    using DeleteBoundary = VOID(WINAPI*)(HANDLE);
    using CreateNamespace = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR);
    using OpenNamespace = HANDLE(WINAPI*)(LPVOID, LPCWSTR);
    using CloseNamespace = BOOLEAN(WINAPI*)(HANDLE, ULONG);

    std::string take() {
        HANDLE token = nullptr;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0)
            return lockFailure("could not read the user's identity", GetLastError());
        alignas(TOKEN_USER) unsigned char buffer[256];
        DWORD size = 0;
        const BOOL read = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
        const DWORD readError = GetLastError();
        CloseHandle(token);
        if (read == 0) return lockFailure("could not read the user's identity", readError);
        PSID sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
        char* sidText = nullptr;
        if (ConvertSidToStringSidA(sid, &sidText) == 0)
            return lockFailure("could not read the user's identity", GetLastError());
        const UniqueLocal<char> sidOwner(sidText);

        // Full access for the user, nothing for anyone else.
        const std::string sddl = std::string("D:P(A;;GA;;;") + sidText + ")";
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                                 &descriptor, nullptr) == 0)
            return lockFailure("could not describe who may use the lock", GetLastError());
        const UniqueLocal<void> descriptorOwner(descriptor);
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};

        std::string name = "OrvaneDefaultLogon-" + std::string(sidText);
        switch (openNamespace(sid, attributes, name)) {
            case Namespace::none:
                name = "Local\\" + name;
                break;
            case Namespace::open:
                name += "\\DefaultLogonWrites";
                break;
            case Namespace::failed:
                return lockFailure("could not open the user's private namespace", GetLastError());
        }
        mutex_ = CreateMutexA(&attributes, FALSE, name.c_str());
        if (mutex_ == nullptr) return lockFailure("could not open its lock", GetLastError());
        switch (WaitForSingleObject(mutex_, kVaultBoundMs)) {
            case WAIT_OBJECT_0:
            case WAIT_ABANDONED:
                held_ = true;
                return {};
            case WAIT_TIMEOUT:
                // Any process of the user may open the lock by its name (under Wine, which has
                // no private namespaces, in the session's Local namespace): who holds it is not
                // known.
                return "another process (a run of this command, or any program that holds its "
                       "lock) held the lock on the user's credentials for longer than " +
                       vaultBoundText() + "; nothing was changed, try again.";
            default:
                return lockFailure("could not take its lock", GetLastError());
        }
    }

    enum class Namespace { none, open, failed };

    // Opens (or makes) the user's private namespace named `name`; none where the system has no
    // private namespaces, failed (the error in GetLastError) where it has and refused.
    Namespace openNamespace(PSID sid, SECURITY_ATTRIBUTES& attributes, const std::string& name) {
        HMODULE kernel = GetModuleHandleA("kernel32.dll");
        auto createBoundary = reinterpret_cast<CreateBoundary>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "CreateBoundaryDescriptorW")));
        auto addSid = reinterpret_cast<AddSid>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "AddSIDToBoundaryDescriptor")));
        deleteBoundary_ = reinterpret_cast<DeleteBoundary>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "DeleteBoundaryDescriptor")));
        auto createNamespace = reinterpret_cast<CreateNamespace>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "CreatePrivateNamespaceW")));
        auto openNamespace = reinterpret_cast<OpenNamespace>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "OpenPrivateNamespaceW")));
        closeNamespace_ = reinterpret_cast<CloseNamespace>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "ClosePrivateNamespace")));
        if (createBoundary == nullptr || addSid == nullptr || deleteBoundary_ == nullptr ||
            createNamespace == nullptr || openNamespace == nullptr || closeNamespace_ == nullptr)
            return Namespace::none;
        const std::wstring wideName(name.begin(), name.end());  // the SID's text is ASCII
        boundary_ = createBoundary(wideName.c_str(), 0);
        if (boundary_ == nullptr || addSid(&boundary_, sid) == 0) return Namespace::failed;
        // Another run may close the namespace between a failed make and the open: try again.
        for (int attempt = 0; attempt < 8 && namespace_ == nullptr; ++attempt) {
            namespace_ = createNamespace(&attributes, boundary_, wideName.c_str());
            if (namespace_ == nullptr && GetLastError() == ERROR_ALREADY_EXISTS)
                namespace_ = openNamespace(boundary_, wideName.c_str());
        }
        return namespace_ != nullptr ? Namespace::open : Namespace::failed;
    }

    static std::string lockFailure(const char* what, DWORD error) {
        return "the Credential Manager was not written: the command " +
               failure(what, error).reason();
    }

    HANDLE mutex_ = nullptr;
    bool held_ = false;
    HANDLE boundary_ = nullptr;
    HANDLE namespace_ = nullptr;
    DeleteBoundary deleteBoundary_ = nullptr;
    CloseNamespace closeNamespace_ = nullptr;
};

class CredentialManagerVault final : public Vault {
public:
    StoreResult store(std::string_view system, std::string_view user,
                      std::string_view password) override {
        std::string target = targetName(system);
        if (foldsToAnother(system)) return ambiguousName(system);
        std::string locked;
        const WriterLock lock(locked);
        if (!locked.empty()) return StoreResult::failure(locked);
        std::string userName(user);

        CREDENTIALA credential{};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = &target[0];
        credential.UserName = &userName[0];
        credential.CredentialBlobSize = static_cast<DWORD>(password.size());
        // CredWriteA only reads the blob; pointing it at the caller's bytes leaves no copy of
        // the password here to wipe.
        credential.CredentialBlob =
            reinterpret_cast<LPBYTE>(const_cast<char*>(password.empty() ? "" : password.data()));
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
        held_signals::changeBegins();
        if (CredWriteA(&credential, 0) == 0)
            return failure("the Credential Manager did not store the credential", GetLastError());
        return StoreResult::success();
    }

    StoreResult lookup(std::string_view system, std::optional<DefaultLogon>& logon) override {
        const std::string target = targetName(system);
        if (foldsToAnother(system)) return ambiguousName(system);
        CREDENTIALA* read = nullptr;
        if (CredReadA(target.c_str(), CRED_TYPE_GENERIC, 0, &read) == 0) {
            const DWORD error = GetLastError();
            if (error == ERROR_NOT_FOUND) return StoreResult::success();
            return failure("the Credential Manager did not read the credential", error);
        }
        const UniqueCredential credential(read);
        DefaultLogon found;
        found.user = credential->UserName != nullptr ? credential->UserName : "";
        found.password.assign(
            reinterpret_cast<const char*>(credential->CredentialBlob),
            credential->CredentialBlob != nullptr ? credential->CredentialBlobSize : 0);
        logon = std::move(found);
        return StoreResult::success();
    }

    StoreResult remove(std::string_view system) override {
        const std::string target = targetName(system);
        if (foldsToAnother(system)) return ambiguousName(system);
        std::string locked;
        const WriterLock lock(locked);
        if (!locked.empty()) return StoreResult::failure(locked);
        held_signals::changeBegins();
        if (CredDeleteA(target.c_str(), CRED_TYPE_GENERIC, 0) == 0) {
            const DWORD error = GetLastError();
            if (error != ERROR_NOT_FOUND)
                return failure("the Credential Manager did not delete the credential", error);
        }
        return StoreResult::success();
    }

    StoreResult removeAll() override {
        std::string locked;
        const WriterLock lock(locked);
        if (!locked.empty()) return StoreResult::failure(locked);
        const std::string filter = std::string(kTargetPrefix) + "*";
        DWORD count = 0;
        CREDENTIALA** items = nullptr;
        if (CredEnumerateA(filter.c_str(), 0, &count, &items) == 0) {
            const DWORD error = GetLastError();
            if (error == ERROR_NOT_FOUND) return StoreResult::success();  // nothing stored
            return failure("the Credential Manager did not list the credentials", error);
        }
        const CredentialList credentials(items, count);

        // Every one is tried, so that one refusal does not keep the others; the first refusal
        // is the one reported.
        std::optional<StoreResult> firstFailure;
        std::size_t cleared = 0;
        std::vector<std::string> kept;
        for (DWORD i = 0; i < credentials.size(); ++i) {
            const CREDENTIALA& credential = credentials[i];
            // The filter already matched; the check keeps a filter that matched more (another
            // program's target with the same start but another type) from costing it anything.
            if (credential.Type != CRED_TYPE_GENERIC ||
                !hasPrefixIgnoringCase(credential.TargetName, kTargetPrefix))
                continue;
            held_signals::changeBegins();
            if (CredDeleteA(credential.TargetName, CRED_TYPE_GENERIC, 0) != 0) {
                ++cleared;
                continue;
            }
            const DWORD error = GetLastError();
            if (error == ERROR_NOT_FOUND) continue;
            kept.emplace_back(credential.TargetName + kTargetPrefix.size());
            if (!firstFailure)
                firstFailure = failure("the Credential Manager did not delete a credential", error);
        }
        if (!firstFailure) return StoreResult::success();
        std::string cause = firstFailure->reason();
        if (!cause.empty() && cause.back() == '.') cause.pop_back();
        return StoreResult::failure(
            asSentence(partialClearAllReason(cause, cleared, kept, kept.size())));
    }
};

}  // namespace

std::unique_ptr<Vault> makePlatformVault() { return std::make_unique<CredentialManagerVault>(); }
