// The game's debug view of the attack volumes (--scopes): the attack-scope
// visualiser is switched on for attack scopes, the player builds the scope of
// each judgement its attacks queue, and after every frame the host prints what
// the view shows when it changed: the live scopes (a sector shows once the
// animation passes its time, a box is drawn every frame) and those that linger
// after the attack ended.
#pragma once

#include <map>
#include <string>

class HostPlayer;

class HostScopes {
 public:
  explicit HostScopes(HostPlayer* player);
  ~HostScopes();
  // Once a frame, after it ran.
  void Report();

 private:
  std::string Describe() const;
  std::map<int, std::string> m_Names;  // the player's judgements by scope identifier
  std::string m_sLast;
};
