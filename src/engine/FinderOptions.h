// Search criteria of one walk: a plain record, copied whole.
#pragma once

#include <cstdint>
#include <string>

// Bits of m_dwFlags; a set bit makes the walk test the matching fields below, and a clear bit
// leaves those fields unread.
enum : uint32_t {
  FIND_SIZE = 0x01,
  FIND_MODIFIED = 0x02,
  FIND_CREATED = 0x04,
  FIND_ACCESSED = 0x08,
  FIND_ATTRIBUTES = 0x10,
};

class CFinderOptions {
 public:
  CFinderOptions() { Reset(); }
  void Reset();

  std::string m_strSearchFolder;
  std::string m_strBackupFolder;
  std::string m_strMask;
  bool m_bRecurse = false;
  uint32_t m_dwFlags = 0;
  // Bounds of FIND_SIZE, both inclusive.
  uint64_t m_nMinSize = 0;
  uint64_t m_nMaxSize = 0;
  int64_t m_timeCreatedFrom = 0;
  int64_t m_timeCreatedTo = 0;
  int64_t m_timeModifiedFrom = 0;
  int64_t m_timeModifiedTo = 0;
  int64_t m_timeAccessedFrom = 0;
  int64_t m_timeAccessedTo = 0;
  // With FIND_ATTRIBUTES an entry passes when its attribute bits share any bit with this.
  uint32_t m_dwAttributes = 0;
};
