// The host's side of a talk: it plays the harbour conversation of the sample
// (data/sample/Talk/Harbour.xml) the way the game does, answering the talk's table and
// quest queries from its own small tables and printing each call the talk makes.
#pragma once

class IVisCallbackDataObject_cl;
class VisBaseEntity_cl;

class HostTalk {
 public:
  // Plays group 7 to its end with the speaker's voices following the speaker; false on a
  // failure (printed).
  static bool Run(VisBaseEntity_cl* speaker, float frameTime);
  // A talk request of hub members 17 to 21: answered (queries) and printed; false for
  // other members.
  static bool Handle(IVisCallbackDataObject_cl* data);
  // A Scaleform movie on the notice board of the sample scene: the host's movie manager
  // attaches its receiver when the display is read, the display renders the movie into
  // its texture for a few frames, is switched off and on, and goes; false on a failure.
  static bool RunMovie(float frameTime);
};
