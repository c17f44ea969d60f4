// A folder the host writes into through the file layer (the level editor's save of
// --save-batch, the object screenshots of --capture), made a writable data root for
// the length of the writes. A folder that is a data root already (the data root
// itself, or the overlay) stays one afterwards, read-only again as the host added it:
// only a root that the writes added is taken away, and the later phases still read
// their files.
#pragma once

#include <string>

class HostSaveRoot {
 public:
  explicit HostSaveRoot(const char* szDir);
  ~HostSaveRoot();
  HostSaveRoot(const HostSaveRoot&) = delete;
  HostSaveRoot& operator=(const HostSaveRoot&) = delete;
  // False when the folder could not be made a root (it does not exist).
  bool IsOpen() const { return m_bOpen; }

 private:
  std::string m_sDir;
  bool m_bOpen = false;
  bool m_bAdded = false;  // the root was not there before
};
