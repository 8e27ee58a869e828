// The file stream's one table of cases, one test per case: after each, every name holds either
// what it held before or the complete new image (as the case states), and nothing was left
// behind; after a killed convert, the start puts back only what that convert left torn. Then a
// reader polling the names while converts replace them.
#include "tests/common/file_stream_contract.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <thread>

#include "platform/common/journal.h"
#include "platform/common/native_file.h"
#include "platform/ui/exception.h"
#include "platform/ui/file_stream.h"
#include "tests/common/expected_layout.h"
#include "tests/common/scratch_folder.h"

namespace fs = std::filesystem;

namespace file_stream_contract {

namespace {

const std::string kOld = "content that must survive\n";
// Longer than the 12,585-byte image, so a write in place that failed to cut the file would leave
// 'x' bytes after the image, and Describe() would not call that the new image.
const std::string kLonger(20000, 'x');
constexpr const char* kName = "gravir";
constexpr const char* kOtherLink = "gravir-link";        // the second hard link
constexpr const char* kLinkTarget = "elsewhere/target";  // what the symbolic link points to
// New files (".gravir.qj~n~") and journals (".gravir.qj~j~") share this start, so the check at the
// end of a case matches both; no name in kLookAlikes begins with it.
constexpr const char* kTemporaryStart = ".gravir.qj~";   // the stream's new files beside it
constexpr const char* kVictim = "victim";                // this user's file that nothing may touch
const std::string kVictimBytes = "the victim's own bytes\n";
const std::string kUsersBytes = "the user's newer file\n";
constexpr const char* kJournal = ".gravir.qj~j~journal";  // the one journal beside "gravir"
constexpr unsigned long long kOversized = 10ull << 30;    // a sparse journal look-alike
// 250 characters: a plain create takes it, a hidden name beside it would not fit unshortened.
const std::string kLongLeaf = "elsewhere/" + std::string(250, 'L');
// The user's own files that look like what a stream leaves behind; they stay as they are.
const char* const kLookAlikes[] = {
    ".gravir.original", ".gravir.12345678",         ".gravir.abcdefgh",
    ".ramka.backup01",  ".gravir.0123456789abcdef", ".gravir.0123456789ABCDEF.old",
    ".ramka.abcd1234",  "gravir.abcd1234",          ".gravir-abcd1234"};

// Binary, so that Windows leaves line ends alone. A file that cannot be opened reads as an empty
// string, so a caller that must tell missing from empty asks for the status first, as Describe()
// does.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes over an existing file rather than making a new one, so its other hard links show the new
// bytes too. The temporary stream is closed at the end of the statement, so the bytes are out
// before the next line looks at the file.
void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every name under `folder`, subfolders included, relative to it; a link is named as itself.
std::set<std::string> NamesUnder(const fs::path& folder) {
    // The walk stops at the first error, so a folder that is not there gives an empty set. It does
    // not descend through links to folders, and generic_string() gives '/' on Windows too, which
    // the comparisons with "elsewhere/target" and "qj-converter/..." rely on.
    std::set<std::string> names;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        names.insert(it->path().lexically_relative(folder).generic_string());
    return names;
}

// How many of the stream's new files for "gravir" the current folder holds.
int NewFilesOfGravir() {
    // Looks in the current folder, so the caller must already be in the case's folder.
    // rfind(prefix, 0) == 0 means "starts with"; the 'n' in the prefix leaves journals, which have
    // a 'j' there, out of the count.
    int count = 0;
    for (const auto& entry : fs::directory_iterator("."))
        if (entry.path().filename().string().rfind(".gravir.qj~n~", 0) == 0) ++count;
    return count;
}

// The contents a case knows by sight.
struct Known {
    std::string old;
    std::string mixture;  // what a killed write in place leaves over `old`
    std::string users;    // what the user left after the kill
};

// What a name holds, in words, so that a failure says what went wrong.
std::string Describe(const fs::path& path, const Known& known) {
    // status() follows links, so a link whose target is missing counts as "nothing", and a link to
    // a file is described by what the file holds.
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return "nothing";
    if (fs::is_directory(status)) return "a folder";
    // Has to come before Read(): opening a named pipe for reading waits until somebody opens it
    // for writing, and the test would hang.
    if (fs::is_fifo(status)) return "a named pipe";
    const std::string bytes = Read(path);
    if (bytes == Image()) return "the new image";
    // A content the case does not use is an empty string and is skipped. Without these guards an
    // empty file would match the first unused one, and the case NothingWritten, which expects "an
    // empty file", would fail.
    if (!known.old.empty() && bytes == known.old) return "its old content";
    if (!known.users.empty() && bytes == known.users) return "what the user left";
    if (!known.mixture.empty() && bytes == known.mixture) return "the killed write's mixture";
    if (bytes.empty()) return "an empty file";
    return "something else (" + std::to_string(bytes.size()) + " bytes)";
}

// The words must be the same, letter for letter, as those Describe() returns, because the test
// compares the two strings. A new value needs its words in both functions.
std::string Words(Holds holds) {
    switch (holds) {
        case Holds::NewImage:
            return "the new image";
        case Holds::OldContent:
            return "its old content";
        case Holds::Nothing:
            return "nothing";
        case Holds::EmptyFile:
            return "an empty file";
        case Holds::Folder:
            return "a folder";
        case Holds::Pipe:
            return "a named pipe";
        case Holds::KilledMixture:
            return "the killed write's mixture";
        case Holds::UsersBytes:
            return "what the user left";
    }
    // Describe() returns no such text, so a value without words of its own fails its case instead
    // of passing by chance.
    return "?";
}

// What each situation is made of before the platform's part; a situation not listed has an
// old "gravir" of its own and nothing more.
struct Traits {
    Situation situation;
    bool oldFile;         // "gravir" holds the old content first
    bool longer;          // that content is longer than the image: its end must go
    bool symbolicLink;    // "gravir" is a link to elsewhere/target
    bool secondHardLink;  // "gravir-link" is a second name of the file
    bool killedFirst;     // a convert is killed while "gravir" is torn before the platform's part
};

// clang-format off
constexpr Traits kTraits[] = {
    // situation                        old    longer symlink hard   killed
    {Situation::NewFile,                false, false, false,  false, false},
    {Situation::LongerFile,             true,  true,  false,  false, false},
    {Situation::FolderOfThatName,       false, false, false,  false, false},
    {Situation::SymbolicLink,           true,  false, true,   false, false},
    {Situation::LinkToNowhere,          false, false, true,   false, false},
    {Situation::HardLink,               true,  true,  false,  true,  false},
    {Situation::HardLinkFullDisk,       true,  false, false,  true,  false},
    {Situation::FolderNotWritable,      false, false, false,  false, false},
    {Situation::FolderNotWritableFileIs, true, true,  false,  false, false},
    {Situation::OwnerCannotBeKept,      true,  true,  false,  false, false},
    {Situation::PipeWithoutReader,      false, false, false,  false, false},
    {Situation::PipeWithReader,         false, false, false,  false, false},
    {Situation::OwnLinkInSharedFolder,  true,  false, true,   false, false},
    {Situation::ForeignLinkInSharedFolder, true, false, true, false, false},
    {Situation::AnotherStreamRunning,   false, false, false,  false, false},
    {Situation::LinkChainThroughSharedFolder, false, false, false, false, false},
    {Situation::LinkToLongName,         false, false, false,  false, false},
    {Situation::NoJournalAnywhere,      true,  false, false,  true,  false},
    {Situation::KilledInPlace,          true,  true,  false,  true,  true},
    {Situation::KilledThenUserWrote,    true,  true,  false,  true,  true},
    {Situation::KilledFolderRenamed,    true,  true,  false,  true,  true},
    {Situation::KilledMediumAway,       false, true,  false,  false, false},
    {Situation::KilledInNewlineFolder,  true,  true,  false,  true,  true},
    {Situation::KilledJournalStuck,     true,  true,  false,  true,  true},
    {Situation::KilledThroughLink,      true,  true,  true,   false, true},
    {Situation::PlantedJournal,         true,  true,  false,  false, false},
    {Situation::PlantedOldJournals,     true,  true,  false,  false, false},
    {Situation::ForeignJournal,         true,  true,  false,  true,  true},
    {Situation::OversizedJournalNames,  true,  true,  false,  false, false},
};
// clang-format on

Traits TraitsOf(Situation s) {
    // A linear search; the first row of a situation counts. ReadOnlyFile, FullDisk and
    // FileSizeLimit, for example, have no row and get the default below: the short old content, no
    // links and no kill.
    for (const Traits& traits : kTraits)
        if (traits.situation == s) return traits;
    return {s, true, false, false, false, false};
}

}  // namespace

// Does what the program does at its start, for all sample names at once. The names carry no
// folder, so the test must have changed into the case's folder before it calls this.
void Start() {
    std::vector<std::string_view> names;
    for (const expected::Sample& sample : expected::kSamples) names.push_back(sample.name);
    ui::RollBackInterruptedWrites(names);
}

std::string CannotCreate(std::string_view name) {
    return expected::Fill(expected::kCannotCreate, name);
}

std::string CannotWrite(std::string_view name) {
    return expected::Fill(expected::kCannotWrite, name);
}

// Built once, on first use. Byte i is i * 7 + 1 modulo 256 for the first 9,000 bytes (1, 8, 15,
// and at i = 37, where the sum is 260, 4 again); the rest stay zero. The length comes from the
// expected layout, and the disk and file-size limits in Cases() are chosen around it, so they must
// change together.
const std::string& Image() {
    static const std::string image = [] {
        std::string bytes(expected::kSamples[0].size, '\0');
        for (std::size_t i = 0; i < 9000; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
        return bytes;
    }();
    return image;
}

// The number after the situation depends on it: bytes free for the disk cases, the limit for
// FileSizeLimit, a UserChange for KilledThenUserWrote, and a variant 0 or 1 for PlantedJournal and
// KilledInNewlineFolder. The image's 12,585 bytes are three blocks of 4,096 (12,288) and 297 bytes
// more, so 12,288 free bytes must fail and 16,384 are enough. The limits 12,584 and 12,585 lie on
// either side of the image's exact length.
const std::vector<Case>& Cases() {
    using S = Situation;
    using St = Steps;
    using O = Outcome;
    using H = Holds;
    using P = Placement;
    // clang-format off
    static const std::vector<Case> cases = {
        {"NewFile", "a new file",
         S::NewFile, 0, St::WriteAndClose, O::Written, H::NewImage, P::NotChecked},
        {"LongerFile", "an existing longer file",
         S::LongerFile, 0, St::WriteAndClose, O::Written, H::NewImage, P::Replaced},
        {"ClosedByTheDestructor", "closed by the destructor alone",
         S::LongerFile, 0, St::WriteThenDestructor, O::Written, H::NewImage, P::Replaced},
        {"NothingWritten", "nothing written, closed by the destructor",
         S::LongerFile, 0, St::NothingWritten, O::Written, H::EmptyFile, P::Replaced},
        {"WriteAfterClose", "a write after close",
         S::NewFile, 0, St::WriteAfterClose, O::Written, H::NewImage, P::NotChecked},
        {"ReadOnlyFile", "a read-only file",
         S::ReadOnlyFile, 0, St::WriteAndClose, O::CreateRefused, H::OldContent, P::NotChecked},
        {"FolderOfThatName", "a folder of that name",
         S::FolderOfThatName, 0, St::WriteAndClose, O::CreateRefused, H::Folder, P::NotChecked},
        {"HeldElsewhere", "a file another process holds",
         S::HeldElsewhere, 0, St::WriteAndClose, O::CreateRefused, H::OldContent, P::NotChecked},
        {"SymbolicLink", "a symbolic link: the file it points to is replaced",
         S::SymbolicLink, 0, St::WriteAndClose, O::Written, H::NewImage, P::Replaced},
        {"LinkToNowhere", "a symbolic link to no file: the file is made where it points",
         S::LinkToNowhere, 0, St::WriteAndClose, O::Written, H::NewImage, P::NotChecked},
        {"HardLink", "a file with a second hard link: written in place",
         S::HardLink, 0, St::WriteAndClose, O::Written, H::NewImage, P::InPlace},
        {"FullDiskNoByte", "a full disk: no byte free",
         S::FullDisk, 0, St::WriteAndClose, O::WriteFails, H::OldContent, P::NotChecked},
        {"FullDiskOneBlock", "a full disk: one block free",
         S::FullDisk, 4096, St::WriteAndClose, O::WriteFails, H::OldContent, P::NotChecked},
        {"FullDiskAllButOneBlock", "a full disk: all but the last block free",
         S::FullDisk, 12288, St::WriteAndClose, O::WriteFails, H::OldContent, P::NotChecked},
        {"NearlyFullDisk", "a nearly full disk with room for the image",
         S::FullDisk, 16384, St::WriteAndClose, O::Written, H::NewImage, P::Replaced},
        {"HardLinkFullDisk", "a second hard link on a full disk: both names keep the old bytes",
         S::HardLinkFullDisk, 0, St::WriteAndClose, O::WriteFails, H::OldContent, P::NotChecked},
        {"HardLinkFullDiskOneBlock", "a second hard link, one block free",
         S::HardLinkFullDisk, 4096, St::WriteAndClose, O::WriteFails, H::OldContent,
         P::NotChecked},
        {"HardLinkRoomForTheImageOnly",
         "a second hard link, room for the image but not for its journal: the old bytes stay",
         S::HardLinkFullDisk, 16384, St::WriteAndClose, O::WriteFails, H::OldContent,
         P::NotChecked},
        {"HardLinkNearlyFullDisk",
         "a second hard link, room for the image and its journal: written in place",
         S::HardLinkFullDisk, 32768, St::WriteAndClose, O::Written, H::NewImage, P::InPlace},
        {"NoFileBesideNoRoom", "no inode and no space left: the old bytes stay",
         S::NoFileBeside, 0, St::WriteAndClose, O::WriteFails, H::OldContent, P::NotChecked},
        {"NoFileBesideRoom", "no inode left, room for the image: written in place",
         S::NoFileBeside, 16384, St::WriteAndClose, O::Written, H::NewImage, P::InPlace},
        {"FileSizeLimit0", "a file-size limit of 0 bytes",
         S::FileSizeLimit, 0, St::WriteAndClose, O::WriteFails, H::OldContent, P::NotChecked},
        {"FileSizeLimit1", "a file-size limit of 1 byte",
         S::FileSizeLimit, 1, St::WriteAndClose, O::WriteFails, H::OldContent, P::NotChecked},
        {"FileSizeLimit4096", "a file-size limit of 4096 bytes",
         S::FileSizeLimit, 4096, St::WriteAndClose, O::WriteFails, H::OldContent, P::NotChecked},
        {"FileSizeLimitOneShort", "a file-size limit one byte short of the image",
         S::FileSizeLimit, 12584, St::WriteAndClose, O::WriteFails, H::OldContent,
         P::NotChecked},
        {"FileSizeLimitExact", "a file-size limit of exactly the image",
         S::FileSizeLimit, 12585, St::WriteAndClose, O::Written, H::NewImage, P::Replaced},
        {"FolderNotWritable", "a folder without write access",
         S::FolderNotWritable, 0, St::WriteAndClose, O::CreateRefused, H::Nothing,
         P::NotChecked},
        {"FolderNotWritableFileIs", "a folder without write access, the file writable: in place",
         S::FolderNotWritableFileIs, 0, St::WriteAndClose, O::Written, H::NewImage, P::InPlace},
        {"FolderNotWritableFileSizeLimit",
         "the same with a file-size limit below the old bytes: no journal, refused",
         S::FolderNotWritableFileIs, 4096, St::WriteAndClose, O::CreateRefused, H::OldContent,
         P::NotChecked},
        {"OwnerCannotBeKept", "a file whose owner cannot be kept: written in place",
         S::OwnerCannotBeKept, 0, St::WriteAndClose, O::Written, H::NewImage, P::InPlace},
        {"PipeWithoutReader", "a named pipe nobody reads",
         S::PipeWithoutReader, 0, St::WriteAndClose, O::CreateRefused, H::Pipe, P::NotChecked},
        {"PipeWithReader", "a named pipe with a reader: the reader gets the image",
         S::PipeWithReader, 0, St::WriteAndClose, O::Written, H::Pipe, P::NotChecked},
        {"OwnLinkInSharedFolder", "this user's link in a sticky folder all may write",
         S::OwnLinkInSharedFolder, 0, St::WriteAndClose, O::Written, H::NewImage, P::Replaced},
        {"ForeignLinkInSharedFolder", "another user's link there: not followed",
         S::ForeignLinkInSharedFolder, 0, St::WriteAndClose, O::CreateRefused, H::OldContent,
         P::NotChecked},
        {"LinkChainThroughSharedFolder",
         "a link to another user's link in a sticky folder: not followed, the victim kept",
         S::LinkChainThroughSharedFolder, 0, St::WriteAndClose, O::CreateRefused, H::OldContent,
         P::NotChecked},
        {"KeepsWhatTheFileIs", "permissions and attributes of its own: all kept, nothing granted",
         S::KeepsWhatTheFileIs, 0, St::WriteAndClose, O::Written, H::NewImage, P::Replaced},
        {"LinkToLongName", "a link to no file of a 250-character name: made there",
         S::LinkToLongName, 0, St::WriteAndClose, O::Written, H::NewImage, P::NotChecked},
        {"NoJournalAnywhere", "in place with no journal possible anywhere: refused",
         S::NoJournalAnywhere, 16384, St::WriteAndClose, O::CreateRefused, H::OldContent,
         P::NotChecked},
        {"LeftoverOfAKilledRun",
         "an earlier run killed after writing: its file is removed, the user's look-alikes stay",
         S::LeftoverOfAKilledRun, 0, St::WriteAndClose, O::Written, H::NewImage, P::Replaced},
        {"AnotherStreamRunning", "another process's stream still open: its file is kept",
         S::AnotherStreamRunning, 0, St::WriteAndClose, O::Written, H::NewImage, P::NotChecked},
        // The start after a convert killed while it wrote "gravir" in place.
        {"KilledInPlace", "killed while torn: the start puts the old bytes back",
         S::KilledInPlace, 0, St::Start, O::Written, H::OldContent, P::NotChecked},
        {"KilledThenOverwritten", "killed, then the user wrote the file anew: left as it is",
         S::KilledThenUserWrote, static_cast<unsigned>(UserChange::Overwrote), St::Start,
         O::Written, H::UsersBytes, P::NotChecked},
        {"KilledThenCopiedOver", "killed, then the user copied another file over it: left",
         S::KilledThenUserWrote, static_cast<unsigned>(UserChange::CopiedOver), St::Start,
         O::Written, H::UsersBytes, P::NotChecked},
        {"KilledThenCut", "killed, then the user cut the file short: left",
         S::KilledThenUserWrote, static_cast<unsigned>(UserChange::Cut), St::Start, O::Written,
         H::UsersBytes, P::NotChecked},
        {"KilledThenWrittenInto", "killed, then the user wrote bytes into the mixture: left",
         S::KilledThenUserWrote, static_cast<unsigned>(UserChange::WroteInto), St::Start,
         O::Written, H::UsersBytes, P::NotChecked},
        {"KilledThenMadeAnew", "killed, then the user removed both names and made a new file: left",
         S::KilledThenUserWrote, static_cast<unsigned>(UserChange::RemovedAndMadeAnew), St::Start,
         O::Written, H::UsersBytes, P::NotChecked},
        {"KilledFolderRenamed", "killed, the folder renamed, started in it: put back",
         S::KilledFolderRenamed, 0, St::Start, O::Written, H::OldContent, P::NotChecked},
        {"KilledMediumAway",
         "killed through a link to a medium then taken away: kept until it is back, then put back",
         S::KilledMediumAway, 0, St::Start, O::Written, H::OldContent, P::NotChecked},
        {"KilledInNewlineFolder", "killed in a folder whose name holds a newline: put back",
         S::KilledInNewlineFolder, 0, St::Start, O::Written, H::OldContent, P::NotChecked},
        {"KilledInSharedNewlineFolder",
         "the same folder, others may write there: its journal in the state folder, put back",
         S::KilledInNewlineFolder, 1, St::Start, O::Written, H::OldContent, P::NotChecked},
        {"KilledJournalStuck", "killed, its journal cannot be removed: not applied, kept",
         S::KilledJournalStuck, 0, St::Start, O::Written, H::KilledMixture, P::NotChecked,
         Journals::Kept},
        {"KilledThroughLink", "killed through a link to a hard-linked file: put back",
         S::KilledThroughLink, 0, St::Start, O::Written, H::OldContent, P::NotChecked},
        // Journals the program did not write, in the folder it starts in.
        {"PlantedJournal", "a journal beside it naming the victim: not read, the victim untouched",
         S::PlantedJournal, 0, St::Start, O::Written, H::OldContent, P::NotChecked,
         Journals::Kept},
        {"PlantedJournalNullDevice", "a journal beside it naming the null device: not read",
         S::PlantedJournal, 1, St::Start, O::Written, H::OldContent, P::NotChecked,
         Journals::Kept},
        {"PlantedOldJournals", "journals of the last release's names naming the victim: not read",
         S::PlantedOldJournals, 0, St::Start, O::Written, H::OldContent, P::NotChecked,
         Journals::Kept},
        {"ForeignJournal",
         "killed, its journal then replaced by another user's that would change the file: not read",
         S::ForeignJournal, 0, St::Start, O::Written, H::KilledMixture, P::NotChecked,
         Journals::Kept},
        {"OversizedJournalNames", "10 GB files under journal names: not read, left",
         S::OversizedJournalNames, 0, St::Start, O::Written, H::OldContent, P::NotChecked,
         Journals::Kept},
    };
    // clang-format on
    return cases;
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the bytes of the structure.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

namespace {

// Points the user's state folder, where journals go that cannot go beside the file, at
// `folder`.
void SetStateFolder(const fs::path& folder) {
#ifdef _WIN32
    _putenv_s("LOCALAPPDATA", folder.string().c_str());
#else
    // The 1 replaces a value inherited from the user's session; with 0 such a value would stay,
    // and the journals would go to the user's real state folder.
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
#endif
}

// Gives each case a scratch folder and a state folder of its own. `state_` is made from
// `scratch_`, so it must stay declared after it. It lies beside the case's folder, not in it, so
// the two are listed and checked separately.
class FileStreamContract : public testing::TestWithParam<Case> {
  protected:
    FileStreamContract() {
        fs::create_directory(state_);
        SetStateFolder(state_);
    }
    testing_support::ScratchFolder scratch_{"qj-file-stream"};
    const fs::path state_ = scratch_ / "state";
};

// The program's own identity of a file's folder, as its journals record it.
std::string IdOfFolder(const std::string& path) {
    // The planted journals take their identities from the program's own functions, so that they
    // fit the file and folder they name. A start that leaves them alone then does so for another
    // reason than an identity that does not match.
    return ui::native::FolderId(fs::path(path).parent_path().string());
}

// The program's own identity of a file, as its journals record it.
std::string IdOf(const fs::path& path) {
    return ui::native::Look(path.string()).id;
}

// A journal in the program's own format against the file `path` (of identity `id`), which holds
// `current`: its recorded write would leave `current` torn, so a start that trusted it would
// write other bytes over the first half of the file.
std::string JournalAgainst(const std::string& id, const std::string& path,
                           const std::string& current) {
    // For the victim's 23 bytes half is 11: `other` is eleven 'P' followed by the last twelve
    // bytes, and the piece holds the first eleven bytes of `current` at offset 0. The second
    // halves are equal, so only the first half is at stake.
    const std::size_t half = current.size() / 2;
    const std::string other = std::string(half, 'P') + current.substr(half);
    const auto* first = reinterpret_cast<const unsigned char*>(current.data());
    return ui::journal::Header(id, IdOfFolder(path), path, other) +
           ui::journal::Piece(0, first, half);
}

// A journal as the last release wrote it, under one of its names, naming `path`.
std::string OldJournal(const std::string& id, const std::string& path, const std::string& bytes) {
    std::string journal =
        "QJ journal 1\n" + id + "\n" + path + "\n" + std::to_string(bytes.size()) + "\n" + bytes;
    std::uint64_t hash = 14695981039346656037ull;
    // The hash runs over everything before the "end" line, length and path included, and wraps
    // modulo 2^64. The cast matters where char is signed: a byte above 0x7F would otherwise be
    // sign-extended and flip the upper 56 bits too.
    for (const char b : journal) hash = (hash ^ static_cast<unsigned char>(b)) * 1099511628211ull;
    char end[32];
    // "end ", sixteen hexadecimal digits, the line feed and the terminating zero take 22 of the 32
    // bytes.
    std::snprintf(end, sizeof end, "end %016llx\n", static_cast<unsigned long long>(hash));
    return journal + end;
}

// What the user does to "gravir" after the kill.
void ChangeAfterTheKill(UserChange change) {
    // Each change leaves a file that is no longer the killed write's mixture, and the start must
    // not put the old bytes over it. All but the last keep the same file, so "gravir-link" shows
    // the user's bytes as well.
    switch (change) {
        case UserChange::Overwrote:
            Put(kName, kUsersBytes);
            break;
        // The copy has 20,000 bytes, as many as the old content and the mixture, so the size alone
        // does not show that the user has changed the file.
        case UserChange::CopiedOver:
            // As cp does over an existing file: cut to nothing, then written, the same size.
            Put(kName, std::string(kLonger.size(), 'c'));
            break;
        // What is left is the first 100 bytes of the mixture, which are the image's own: no byte
        // is foreign, and only the length shows the user's change.
        case UserChange::Cut:
            fs::resize_file(kName, 100);
            break;
        case UserChange::WroteInto: {
            // Opening for both reading and writing does not cut the file. The ten characters
            // replace bytes 100 to 109, and the size stays at 20,000.
            std::fstream file(kName, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(100);
            file << "the user's";
            break;
        }
        case UserChange::RemovedAndMadeAnew:
            // Both names have to go: while one remained, the torn file would live on under it. The
            // test therefore does not look for "gravir-link" after this change.
            fs::remove(kOtherLink);
            fs::remove(kName);
            Put(kName, kUsersBytes);
            break;
    }
}

const char* const kOldJournalNames[] = {".gravir.qj~j~abcd1234", ".gravir.qj~j~00000000",
                                        ".ramka.qj~j~zz9y8x7w"};
// Two names have the present form, ending in "journal", and two the last release's, ending in
// eight characters, so that both forms are tried with a huge file.
const char* const kOversizedNames[] = {kJournal, ".ramka.qj~j~journal", ".gravir.qj~j~abcdefgh",
                                       ".ramka.qj~j~01234567"};

// The order is what makes a case mean something: files and links by the traits, then the kill, the
// platform's part and the situation's own part; then names and identity are recorded, the stream
// or the start runs, and all is compared. Something arranged after the recording would be reported
// as left behind.
TEST_P(FileStreamContract, LeavesEachNameOldOrCompleteAndNothingBehind) {
    const Case& c = GetParam();
    const Traits traits = TraitsOf(c.situation);
    const bool starting = c.steps == Steps::Start;
    // A start lists the program's state folder when there is one: there is, so that what the
    // start must not read in the case's folder is not spared by its absence.
    if (starting) {
        fs::create_directory(state_ / "qj-converter");
        fs::permissions(state_ / "qj-converter", fs::perms::owner_all);
    }
    // Declared before `arranged`, so on every way out, the skips included, what `arranged` holds
    // is destroyed before the platform object.
    const std::unique_ptr<ContractPlatform> platform = MakeContractPlatform();
    fs::path here = scratch_ / "case";
    if (c.situation == Situation::KilledInNewlineFolder) {
        here = scratch_ / "case\nwith a newline";
        std::error_code error;
        if (!fs::create_directory(here, error))
            GTEST_SKIP() << "no newline in a folder's name here (" << error.message() << ")";
        // Added to the owner's rights, not put in their place. With others able to write there,
        // the journal is expected in the state folder instead of beside the file.
        if (c.amount == 1)
            fs::permissions(here, fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::add);
    }
    // Does nothing and reports no error when the branch above has already made the folder.
    fs::create_directory(here);
    fs::current_path(here);
    // Longer than the image where the file is written over: its old end must go.
    const std::string old = traits.longer ? kLonger : kOld;
    Known known{old, {}, {}};
    // A write in place that is killed before it cuts the file leaves the whole image and then the
    // old end: 12,585 bytes of image and the last 7,415 of the 20,000 'x'. For a shorter old
    // content the mixture stays empty, and Describe() does not look for it.
    if (old.size() > Image().size()) known.mixture = Image() + old.substr(Image().size());
    if (traits.oldFile) Put(kName, old);
    if (c.situation == Situation::FolderOfThatName) {
        fs::create_directory(kName);
        // With a file inside, the folder is not empty, and the check after the run shows whether
        // what it holds was left alone.
        Put(fs::path(kName) / "inside", kOld);
    }
    if (traits.symbolicLink) {
        // The old content written above gave "gravir" to a plain file; it must go before the link
        // can take the name. The folder "elsewhere" is made even for LinkToNowhere, so that the
        // stream can make the missing file there.
        fs::remove(kName);
        fs::create_directory("elsewhere");
        if (c.situation != Situation::LinkToNowhere) Put(kLinkTarget, old);
        std::error_code error;
        fs::create_symlink(kLinkTarget, kName, error);
        if (error) GTEST_SKIP() << "no symbolic link here (" << error.message() << ")";
    }
    if (traits.secondHardLink) fs::create_hard_link(kName, kOtherLink);
    // The second hard link must exist before the kill: a file with one is written in place, and
    // only such a write can leave the target torn.
    if (c.situation == Situation::KilledThroughLink)
        fs::create_hard_link(kLinkTarget, std::string(kLinkTarget) + "-link");
    if (c.situation == Situation::LinkToLongName) {
        fs::create_directory("elsewhere");
        std::error_code error;
        // A link's relative target is resolved from the folder the link is in, so the link inside
        // "elsewhere" gets the bare file name. The path from "gravir" is then two links long: to
        // "elsewhere/short", and from there to the long name.
        fs::create_symlink(fs::path(kLongLeaf).filename(), "elsewhere/short", error);
        fs::create_symlink("elsewhere/short", kName, error);
        if (error) GTEST_SKIP() << "no symbolic link here (" << error.message() << ")";
    }
    // The chain's victim is what the link reaches, so it holds the old content.
    const std::string victimBytes =
        c.situation == Situation::LinkChainThroughSharedFolder ? kOld : kVictimBytes;
    // Every start gets a victim, not only those with a planted journal, so each of them also
    // checks that the start wrote to no file it had no business with.
    if (c.situation == Situation::LinkChainThroughSharedFolder || starting)
        Put(kVictim, victimBytes);
    if (traits.killedFirst) {
        platform->OtherStream(true);
        const fs::path torn = traits.symbolicLink ? fs::path(kLinkTarget) : fs::path(kName);
        // Proves that the kill came at the right moment. Had it come before the first write, the
        // file would still hold its old content, and a case that expects the old content after the
        // start would pass without anything having been put back.
        ASSERT_EQ(Describe(torn, known), "the killed write's mixture") << "not torn by the kill";
    }

    Arranged arranged = platform->Arrange(c, here, old);
    if (!arranged.skipped.empty()) {
        arranged.keep.reset();
        GTEST_SKIP() << arranged.skipped;
    }
    // A failed ASSERT inside Arrange() leaves only that function, so the test has to stop here
    // itself.
    ASSERT_FALSE(testing::Test::HasFailure()) << "the situation was not brought about";
    // The platform may have moved the case to a folder of its own; an empty path means that it
    // stayed in `here`.
    fs::path folder = arranged.folder.empty() ? here : arranged.folder;
    switch (c.situation) {
        case Situation::LeftoverOfAKilledRun:
            platform->OtherStream(true);
            // Without this the case could pass for nothing: the later check that no new file is
            // left also holds when the killed run never made one.
            EXPECT_EQ(NewFilesOfGravir(), 1) << "the killed run left its new file";
            // Near the pattern, but not a leftover of this name's stream: the user's own files.
            for (const char* other : kLookAlikes) Put(other, kOld);
            break;
        case Situation::HeldElsewhere:
            arranged.keep = platform->HoldElsewhere();
            break;
        case Situation::AnotherStreamRunning:
            // Held in `keep`, the other stream stays open while this test writes the same name,
            // until the reset after the run.
            arranged.keep = platform->OtherStream(false);
            EXPECT_EQ(NewFilesOfGravir(), 1) << "the other stream's new file";
            break;
        case Situation::KilledThenUserWrote:
            ChangeAfterTheKill(static_cast<UserChange>(c.amount));
            // Read back rather than written down, because Cut and WroteInto leave parts of the
            // mixture. Whatever the user's change made of the file is what the start must leave.
            known.users = Read(kName);
            break;
        case Situation::KilledFolderRenamed:
            // Out of it first: Windows renames no folder a process is in.
            fs::current_path(scratch_.Path());
            folder = scratch_ / "renamed";
            fs::rename(here, folder);
            break;
        case Situation::PlantedJournal: {
#ifdef _WIN32
            const fs::path named = c.amount == 1 ? fs::path("NUL") : fs::absolute(kVictim);
#else
            const fs::path named = c.amount == 1 ? fs::path("/dev/null") : fs::absolute(kVictim);
#endif
            // The journal has the name the program itself would look for and, for the victim, its
            // true identity and content. If it were applied, the victim would begin with eleven
            // 'P', and the victim check below would fail.
            Put(kJournal, JournalAgainst(IdOf(named), named.string(), kVictimBytes));
            break;
        }
        case Situation::PlantedOldJournals:
            for (const char* name : kOldJournalNames)
                Put(name, OldJournal(platform->FileId(kVictim), fs::absolute(kVictim).string(),
                                     "planted"));
            break;
        case Situation::ForeignJournal: {
            // In place of the killed write's journal, which its note in the state folder names.
            ASSERT_TRUE(fs::exists(kJournal)) << "the killed write left no journal beside the file";
            // Made against the torn file as it is now: for its 20,000 bytes the journal covers the
            // first 10,000. If the start applied it, "gravir" would no longer hold the killed
            // write's mixture, which this case expects.
            Put(kJournal, JournalAgainst(IdOf(kName), fs::absolute(kName).string(), Read(kName)));
            const std::string why = platform->GiveToAnotherUser(kJournal);
            if (!why.empty()) GTEST_SKIP() << why;
            break;
        }
        case Situation::OversizedJournalNames:
            for (const char* name : kOversizedNames) {
                Put(name, "");
                std::error_code error;
                // Extends the empty file without writing data, so on a file system with sparse
                // files the four names take almost no room. Where that is refused the case is
                // skipped.
                fs::resize_file(name, kOversized, error);
                if (error) GTEST_SKIP() << "no 10 GB sparse file here (" << error.message() << ")";
            }
            break;
        default:
            break;
    }
    // Needed even when the folder has not moved: the renamed-folder case has left it, and the
    // names given to the stream and to Start() are relative.
    fs::current_path(folder);
    // Recorded after everything is in place, so planted journals, look-alikes and a killed run's
    // leftover count as there before.
    const std::set<std::string> namesBefore = NamesUnder(folder);
    // Empty where there was no old file; the comparisons that use these two are made only under
    // the same condition.
    const std::string idBefore = traits.oldFile ? platform->FileId(kName) : "";
    const std::string whatBefore = traits.oldFile ? platform->WhatItIs(kName) : "";

    std::string createError, writeError, laterError;
    if (starting) {
        Start();
        if (arranged.betweenStarts) {
            // The folder "qj-converter" is itself one of the names, so with it the set must hold
            // two: the folder and the one journal that waits for its file.
            EXPECT_EQ(NamesUnder(state_).size(), NamesUnder(state_).count("qj-converter") + 1)
                << "the journal was not kept while its file was away";
            arranged.betweenStarts();
            Start();
        }
    } else {
        try {
            // Created outside MessageOf(), so that a refusal to open lands in createError and a
            // failed write or close in writeError; the case's outcome says which of the two must
            // be set. The stream is destroyed at the end of this block, which is what finishes the
            // file in the cases without Close().
            ui::FileStream stream(kName);
            writeError = MessageOf([&] {
                if (c.steps != Steps::NothingWritten) {
                    EXPECT_EQ(stream.Write(Image().data(), Image().size()), Image().size());
                }
                if (c.steps == Steps::WriteAndClose || c.steps == Steps::WriteAfterClose)
                    stream.Close();
            });
            if (c.steps == Steps::WriteAfterClose && writeError.empty()) {
                // The late write must be refused with the usual write message. A second Close()
                // must raise nothing, and the case's expected content then shows that the finished
                // file did not suffer.
                laterError = MessageOf([&] { stream.Write("x", 1); });
                EXPECT_EQ(MessageOf([&] { stream.Close(); }), "") << "a second Close()";
                EXPECT_EQ(laterError, CannotWrite(kName));
            }
        } catch (const ui::Exception& error) {
            createError = error.Message();
        }
    }
    // Ends what was held for the run before anything is checked. The other stream in
    // AnotherStreamRunning has to be gone by then, because the check of the names below accepts no
    // file that starts with ".gravir.qj~".
    arranged.keep.reset();

    // Both texts are compared whole, in every case: a refused create must not also report a write
    // error, and Written demands that both are empty. For the starts this holds by itself, as no
    // stream is opened.
    EXPECT_EQ(createError, c.outcome == Outcome::CreateRefused ? CannotCreate(kName) : "");
    EXPECT_EQ(writeError, c.outcome == Outcome::WriteFails ? CannotWrite(kName) : "");

    // What every name holds now, read through a link.
    const std::string held = Describe(kName, known);
    EXPECT_EQ(held, Words(c.holds));
    std::string others;  // what the other names hold, for the line printed below
    if (c.situation == Situation::FolderOfThatName) {
        EXPECT_EQ(Read("gravir/inside"), kOld);
    }
    if (traits.symbolicLink) {
        // symlink_status() looks at the link itself. A stream that replaced the link with a plain
        // file would pass the content check above but fail here.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(kName))) << "the link stays a link";
        const std::string target = Describe(kLinkTarget, known);
        EXPECT_EQ(target, Words(c.holds)) << "the link's target";
        others += "; the link's target holds " + target;
    }
    // The amount is a UserChange in one situation only; elsewhere the same number can be a byte
    // count or a variant. Both conditions are therefore needed before the second link is taken as
    // gone.
    const bool secondLinkStays =
        c.amount != static_cast<unsigned>(UserChange::RemovedAndMadeAnew) ||
        c.situation != Situation::KilledThenUserWrote;
    if (traits.secondHardLink && secondLinkStays) {
        const std::string second = Describe(kOtherLink, known);
        // Where the new image is expected, this is why the file must be written in place: a new
        // file put under "gravir" would leave the old bytes under "gravir-link".
        EXPECT_EQ(second, Words(c.holds)) << "the second hard link";
        others += "; gravir-link holds " + second;
    }
    if (c.situation == Situation::KilledThroughLink) {
        const std::string second = Describe(std::string(kLinkTarget) + "-link", known);
        EXPECT_EQ(second, Words(c.holds)) << "the target's second hard link";
        others += "; the target's second link holds " + second;
    }
    if (c.situation == Situation::LinkToLongName) {
        const std::string longName = Describe(here / kLongLeaf, known);
        EXPECT_EQ(longName, Words(c.holds)) << "the long name";
        others += "; the long name holds " + longName;
    }
    if (c.situation == Situation::LinkChainThroughSharedFolder || starting) {
        const std::string victim = Read(kVictim) == victimBytes ? "its own bytes" : "other bytes";
        EXPECT_EQ(victim, "its own bytes") << "the victim";
        others += "; the victim holds " + victim;
    }
    if (c.situation == Situation::LeftoverOfAKilledRun) {
        int kept = 0;
        for (const char* other : kLookAlikes) {
            EXPECT_EQ(Read(other), kOld) << other;
            kept += Read(other) == kOld ? 1 : 0;
        }
        others += "; " + std::to_string(kept) + " of " + std::to_string(std::size(kLookAlikes)) +
                  " look-alikes hold their own bytes";
    }
    if (c.situation == Situation::OversizedJournalNames) {
        for (const char* name : kOversizedNames) {
            std::error_code error;
            // The size is all that is compared. When the file is gone, file_size() sets the error
            // and returns the largest value of its type, which is not kOversized either, so a
            // removed file fails too.
            EXPECT_EQ(fs::file_size(name, error), kOversized) << name;
        }
        others += "; the 10 GB look-alikes are as they were";
    }
    // Whether replaced, written in place or refused, the file is what it was: no owner, mode,
    // ACL or attribute lost, nothing granted.
    if (traits.oldFile) {
        const std::string whatAfter = platform->WhatItIs(kName);
        EXPECT_EQ(whatAfter, whatBefore) << "what the file is";
        if (c.situation == Situation::KeepsWhatTheFileIs) others += "; it is still " + whatAfter;
    }

    std::string placement;
    if (traits.oldFile && c.outcome == Outcome::Written && !starting) {
        // A new file moved over the name has another identity, a file written in place keeps its
        // own. Cases marked NotChecked only have the answer printed.
        const bool replaced = platform->FileId(kName) != idBefore;
        placement = replaced ? ", replaced by a new file" : ", written in place";
        if (c.placement == Placement::Replaced) {
            EXPECT_TRUE(replaced) << "not replaced";
        }
        if (c.placement == Placement::InPlace) {
            EXPECT_FALSE(replaced) << "not in place";
        }
    }

    // Nothing left behind: every name there now was there before, or is the one written; and
    // no new file or journal of a stream's, not even one an earlier, killed run left, unless
    // the case keeps the journals it found. Nothing else went.
    std::set<std::string> allowed = namesBefore;
    // The name itself may be new, as in NewFile. The two link cases may also add the file the link
    // points to, and nothing else may appear.
    allowed.insert(kName);
    if (c.situation == Situation::LinkToNowhere) allowed.insert(kLinkTarget);
    if (c.situation == Situation::LinkToLongName) allowed.insert(kLongLeaf);
    const std::set<std::string> namesAfter = NamesUnder(folder);
    const bool keeps = c.journals == Journals::Kept;
    int journalsKept = 0;
    for (const std::string& name : namesAfter) {
        EXPECT_TRUE(allowed.count(name) == 1) << "left behind: " << name;
        // Names in subfolders start with the folder, so this matches only files beside "gravir".
        // One left in "elsewhere" is caught by the check of the allowed names instead.
        const bool ours = name.rfind(kTemporaryStart, 0) == 0;
        journalsKept += ours ? 1 : 0;
        if (!keeps) {
            EXPECT_FALSE(ours) << "a stream's file is left: " << name;
        }
    }
    for (const std::string& name : namesBefore) {
        // Unless the case keeps its journals, a name of the stream's own kind is allowed to go;
        // the leftover of a killed run even has to. Every other name that was there must still be
        // there.
        if (keeps || name.rfind(kTemporaryStart, 0) != 0) {
            EXPECT_EQ(namesAfter.count(name), 1u) << "removed: " << name;
        }
    }
    if (keeps) {
        // Only names beside "gravir" are counted: of the three old journals two begin with
        // ".gravir.qj~", so PlantedOldJournals reports 2. The ".ramka" one is covered by the check
        // for removed names above.
        EXPECT_GT(journalsKept, 0) << "the case kept no journal to keep";
        others += "; " + std::to_string(journalsKept) + " journal(s) kept";
    }
    // No journal is left in the state folder either, nor a note of one beside, unless the
    // case keeps the journal the note is of.
    const std::set<std::string> state = NamesUnder(state_);
    for (const std::string& name : state) {
        const bool note = name.rfind("qj-converter/.beside.qj~j~", 0) == 0;
        // The folder "qj-converter" may stay in every case. A note in it is accepted only together
        // with a kept journal.
        if (name != "qj-converter" && !(keeps && note)) {
            ADD_FAILURE() << "left in the state folder: " << name;
        }
    }
    // The strings made for the c_str() calls live until the end of this statement, so printf may
    // read them; a pointer stored before the call would not outlast its string.
    std::printf("[ contract ] %s: %s%s%s%s\n", c.what,
                (createError + writeError).empty()
                    ? ""
                    : ("\"" + createError + writeError + "\"; ").c_str(),
                ("gravir holds " + held).c_str(), placement.c_str(), others.c_str());
}

INSTANTIATE_TEST_SUITE_P(Every, FileStreamContract, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // wants each name once, so a new case needs such a name; the free
                             // wording belongs in `what`.
                             return std::string(info.param.name);
                         });

// While ten converts replace both names, a reader polling them never finds one missing, nor
// anything but the whole old or the whole new content (a name held at that moment is no read).
TEST(FileStreamWhileConverting, AReaderPollingTheNamesNeverFindsOneMissingOrPartial) {
    testing_support::ScratchFolder scratch("qj-file-stream");
    const std::unique_ptr<ContractPlatform> platform = MakeContractPlatform();
    // The second image is the beginning of the first, cut to the second sample's size. As each
    // name is compared with its own image, a "gravir" cut to that length still counts as partial.
    const std::string images[2] = {Image(), Image().substr(0, expected::kSamples[1].size)};
    const std::string names[2] = {std::string(expected::kSamples[0].name),
                                  std::string(expected::kSamples[1].name)};
    for (int i = 0; i < 2; ++i) Put(names[i], kOld);
    std::atomic<bool> done{false};
    // Plain counters are enough: the reader thread alone changes them while it runs, and this
    // thread reads them after join(), which orders the two.
    long reads = 0, missing = 0, partial = 0, busy = 0;
    std::thread reader([&] {
        std::string bytes;
        while (!done.load()) {
            for (int i = 0; i < 2; ++i) {
                switch (platform->ReadWhole(scratch / names[i], bytes)) {
                    case ReadResult::Missing:
                        ++missing;
                        break;
                    case ReadResult::Busy:
                        ++busy;
                        break;
                    case ReadResult::Read:
                        ++reads;
                        // Both contents are accepted at any time, since the reader does not know
                        // how far the converts have come. Anything else, an empty file included,
                        // is a state that no reader should see.
                        if (bytes != kOld && bytes != images[i]) ++partial;
                        break;
                }
            }
        }
    });
    std::string failure;
    for (int convert = 0; convert < 10 && failure.empty(); ++convert) {
        for (int i = 0; i < 2 && failure.empty(); ++i) {
            // MessageOf() hands the stream's error back as text, and a text ends both loops. The
            // code must get as far as join() below: a std::thread destroyed while it is still
            // joinable ends the whole process.
            failure = MessageOf([&] {
                ui::FileStream stream(names[i]);
                stream.Write(images[i].data(), images[i].size());
                stream.Close();
            });
        }
    }
    done = true;
    reader.join();
    std::printf("%ld whole reads, %ld missing, %ld partial, %ld held at that moment\n", reads,
                missing, partial, busy);
    EXPECT_EQ(failure, "");
    // With no read at all the two checks that follow would hold without showing anything.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(partial, 0);
    // Compared inside EXPECT_TRUE, so that a failure prints the name and not two long binary
    // strings.
    EXPECT_TRUE(Read(scratch / names[0]) == images[0]) << names[0] << " is not the new image";
    EXPECT_TRUE(Read(scratch / names[1]) == images[1]) << names[1] << " is not the new image";
    // The reader has stopped and all streams are closed, so the two names must be all that is
    // left: no new file and no journal.
    EXPECT_EQ(NamesUnder(scratch.Path()), (std::set<std::string>{names[0], names[1]}));
}

}  // namespace

}  // namespace file_stream_contract
