/*
 * Puts the criteria back to their starting state: mask "*.*", no recursion, no filter flag, and
 * each time bound at the current time.
 */
#include "engine/FinderOptions.h"

#include "platform/clock.h"

void CFinderOptions::Reset() {
  m_strSearchFolder.clear();
  m_strMask = "*.*";
  m_bRecurse = false;
  m_dwFlags = 0;
  m_nMinSize = 0;
  m_nMaxSize = 0;
  m_dwAttributes = 0;
  m_timeCreatedFrom = platform::CurrentTime();
  m_timeCreatedTo = platform::CurrentTime();
  m_timeModifiedFrom = platform::CurrentTime();
  m_timeModifiedTo = platform::CurrentTime();
  m_timeAccessedFrom = platform::CurrentTime();
  m_timeAccessedTo = platform::CurrentTime();
}
