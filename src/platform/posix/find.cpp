#include <dirent.h>  // getdents64, DT_*
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/find.h"
#include "platform/posix/statat.h"

namespace platform {

namespace {

// 1900-01-01 00:00:00 UTC: earlier times are not given, as on Windows.
constexpr int64_t kYear1900 = -2208988800;

// The Windows bit of an entry that leads elsewhere (a symbolic link).
constexpr uint32_t kReparsePoint = 0x400;

int64_t TimeValue(int64_t seconds) {
  return seconds < kYear1900 ? 0 : seconds;
}

// The folder made absolute, without "." parts or doubled separators, ending with one.
std::string AbsoluteFolder(const std::string& folder) {
  std::string path;
  if (folder.empty() || folder[0] != '/') {
    std::vector<char> buf(4096);
    while (!getcwd(buf.data(), buf.size())) {
      if (errno != ERANGE) return folder.empty() || folder.back() == '/' ? folder : folder + '/';
      buf.resize(buf.size() * 2);
    }
    path = buf.data();
    path += '/';
  }
  path += folder;

  std::string result = "/";
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view part(path.data() + start, end - start);
    if (!part.empty() && part != ".") {
      result.append(part);
      result += '/';
    }
    start = end + 1;
  }
  return result;
}

}  // namespace

struct CFileFind::Impl {
  // The folder is read with getdents64 into a buffer of our own: the C library's directory
  // stream costs several calls more per folder (a walk lists every folder twice).
  int fd = -1;
  std::vector<char> buffer;
  std::size_t bufferPos = 0, bufferLen = 0;
  std::string folder;  // absolute, ends with a separator
  std::string mask;
  bool fitsAll = false;
  unsigned codePage = 0;

  // The current entry. The type from the listing is enough for most questions; the rest
  // is read from the file system on the first question that needs it.
  std::string name;
  unsigned char type = DT_UNKNOWN;
  bool linkKnown = false;
  bool isLink = false;
  bool metaRead = false;
  Meta meta;

  void Reset(const char* entryName, unsigned char entryType) {
    name = entryName;
    type = entryType;
    linkKnown = false;
    metaRead = false;
    meta = Meta();
  }

  bool TypeIsPlain() const { return type != DT_UNKNOWN && type != DT_LNK; }

  bool IsLink() {
    if (!linkKnown) {
      if (type != DT_UNKNOWN) {
        isLink = type == DT_LNK;
      } else {
        Meta own = StatAt(fd, name.c_str(), false);
        isLink = own.ok && S_ISLNK(own.mode);
        if (own.ok && !isLink) {
          meta = own;
          metaRead = true;
        }
      }
      linkKnown = true;
    }
    return isLink;
  }

  // The entry's own metadata, or that of the target for a link; a link whose target is
  // missing is described by the link itself.
  const Meta& GetMeta() {
    if (!metaRead) {
      meta = StatAt(fd, name.c_str(), true);
      if (!meta.ok) meta = StatAt(fd, name.c_str(), false);
      metaRead = true;
    }
    return meta;
  }
};

CFileFind::CFileFind() : m_impl(std::make_unique<Impl>()) {}

CFileFind::~CFileFind() {
  Close();
}

bool CFileFind::FindFile(const std::string& folder, const std::string& mask) {
  Close();
  Impl& d = *m_impl;
  d.fd =
      open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (d.fd < 0) return false;
  if (d.buffer.empty()) d.buffer.resize(32768);
  d.bufferPos = d.bufferLen = 0;
  d.folder = AbsoluteFolder(folder);
  d.mask = mask;
  d.fitsAll = mask == "*.*" || mask == "*";
  d.codePage = 0;
  return true;
}

bool CFileFind::FindNextFile() {
  Impl& d = *m_impl;
  if (d.fd < 0) return false;
  for (;;) {
    if (d.bufferPos >= d.bufferLen) {
      const ssize_t n = getdents64(d.fd, d.buffer.data(), d.buffer.size());
      if (n <= 0) break;
      d.bufferLen = std::size_t(n);
      d.bufferPos = 0;
    }
    const auto* entry = reinterpret_cast<const dirent64*>(d.buffer.data() + d.bufferPos);
    d.bufferPos += entry->d_reclen;
    if (d.fitsAll || WildcardMatch(d.mask, entry->d_name, d.codePage)) {
      d.Reset(entry->d_name, entry->d_type);
      return true;
    }
  }
  Close();
  return false;
}

void CFileFind::Close() {
  if (m_impl->fd >= 0) {
    close(m_impl->fd);
    m_impl->fd = -1;
  }
}

const std::string& CFileFind::GetFileName() const {
  return m_impl->name;
}

std::string CFileFind::GetFilePath() const {
  return m_impl->folder + m_impl->name;
}

bool CFileFind::IsDots() const {
  return m_impl->name == "." || m_impl->name == "..";
}

bool CFileFind::IsDirectory() {
  if (m_impl->TypeIsPlain()) return m_impl->type == DT_DIR;
  return S_ISDIR(m_impl->GetMeta().mode);
}

bool CFileFind::IsSymbolicLink() {
  return m_impl->IsLink();
}

uint32_t CFileFind::GetAttributes() {
  Impl& d = *m_impl;
  uint32_t attributes = 0;
  if (!d.name.empty() && d.name[0] == '.') attributes |= FILE_ATTRIBUTE_HIDDEN;
  const Meta& meta = d.GetMeta();
  if (!meta.ok) return attributes;
  if (S_ISDIR(meta.mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (d.IsLink()) {
    // A link is no file of the tree: cleaning it would rewrite its target, perhaps outside.
    attributes |= kReparsePoint;
  } else if (S_ISREG(meta.mode)) {
    attributes |= FILE_ATTRIBUTE_ARCHIVE;
  }
  if (!(meta.mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

bool CFileFind::MatchesMask(uint32_t mask) {
  Impl& d = *m_impl;
  if (d.TypeIsPlain()) {
    // Folder, archive and hidden follow from the listing alone; only the read-only bit
    // needs the entry's mode.
    uint32_t known = 0;
    if (d.type == DT_DIR) known |= FILE_ATTRIBUTE_DIRECTORY;
    if (d.type == DT_REG) known |= FILE_ATTRIBUTE_ARCHIVE;
    if (!d.name.empty() && d.name[0] == '.') known |= FILE_ATTRIBUTE_HIDDEN;
    if (known & mask) return true;
    if (!(mask & FILE_ATTRIBUTE_READONLY)) return false;
  }
  return (GetAttributes() & mask) != 0;
}

uint64_t CFileFind::GetLength() {
  // A folder has no length of its own on Windows.
  const Meta& meta = m_impl->GetMeta();
  return S_ISDIR(meta.mode) ? 0 : meta.size;
}

int64_t CFileFind::GetCreationTime() {
  return TimeValue(m_impl->GetMeta().created);
}

int64_t CFileFind::GetLastWriteTime() {
  return TimeValue(m_impl->GetMeta().modified);
}

int64_t CFileFind::GetLastAccessTime() {
  return TimeValue(m_impl->GetMeta().accessed);
}

}  // namespace platform
