// QuenvarelHost: a headless sample host. It plays the game's part: loads the
// plug-in through GetEnginePlugin, answers the callback hub, loads the sample scene,
// drives frames and prints a timeline of what happened.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "HostGame.h"

namespace {
// The defaults named in this text are plain words, not read from HostOptions, so a changed default
// has to be changed here too. The 70 frames of --scopes are set in main.
void PrintHelp() {
  printf(
      "Usage: QuenvarelHost --plugin FILE [options]\n"
      "  --plugin FILE   the plug-in's shared object (libQuenvarel.so)\n"
      "  --data DIR      data root with the sample data (default data/sample)\n"
      "  --overlay DIR   a data root searched before the data root: its files take the place of the\n"
      "                  data root's files of the same path (e.g. a level script of its own, scripts\\Level.lua)\n"
      "  --scene FILE    scene to load, relative to the data root (default Scenes\\Sample.vscene)\n"
      "  --batch FILE    event batch to load, relative to the data root (default Maps\\Sample\\Sample)\n"
      "  --level N       level of the batch, 0..27 (default 0)\n"
      "  --layers MASK   layer mask of the play (default 18: Normal and Stage01; Common is always in)\n"
      "  --frames N      frames to run; the walker crosses the sample level in 26 (default 30)\n"
      "  --dt SECONDS    frame time (default 1/30)\n"
      "  --maze 0|1      the host's answer to the maze query; 1 makes the level a maze with its screen effects (default 0)\n"
      "  --cutscene FILE after the frames, play a cut scene (XML or chunk file, relative to the data root),\n"
      "                  then save a chunk-file copy and read it back (sample: CutScenes\\Sample.xml)\n"
      "  --save-batch FILE  writes the loaded event objects as an event batch file, as the level editor saves one\n"
      "  --no-world      leave out the characters in the world (the player's walk over the course,\n"
      "                  the monsters at their attack slots, the attack)\n"
      "  --scopes        show the attack volumes of the player's attacks as the game's debug view does, frame by frame\n"
      "                  (the frames default to 70 then, so that they can be seen to linger and go)\n"
      "  --perf          after the directing, fly the performance camera along the scene's paths and show its frame rate\n"
      "  --capture DIR   after the frames, show the constants the character passes write for the player's draw, then\n"
      "                  write PNG screenshots of the player alone and of the gate prop into DIR\n"
      "                  and print their sizes and two pixels of each\n"
      "  --quiet         print nothing but failures\n"
      "  --exit-at PHASE ends the process with exit(0) where the phase of that heading would start, with\n"
      "                  the engine, the plug-in and scripting still running (a game that quits without\n"
      "                  shutting down); the static objects of the engine and the library go as the\n"
      "                  process ends\n"
      "  --level-change-at N:ACTION[:before]\n"
      "                  a testing handler hears every notice of the hub's members, the engine's callbacks,\n"
      "                  the event boxes' contacts and the script manager (after the host's other handlers,\n"
      "                  or before them with :before) and at the N-th one (from 1) asks for a level change:\n"
      "                  load (the scene again), unload (the scene), dispose-all (every entity), or remove\n"
      "                  (the entity the notice is about, else the player; then the removed entities are\n"
      "                  disposed of); it prints \"level change at notice N (<callback>): <action>\". A phase\n"
      "                  that then does not go as the sample says is said on the timeline (\"after the level\n"
      "                  change at notice N: ...\") and fails the run no more; what is gone is skipped\n"
      "  --count-notices after|before\n"
      "                  at the end, prints how many notices that handler heard (after or before the others:\n"
      "                  where a notice raises others, the order decides which it hears first), and per\n"
      "                  callback how many, the first and the last (\"notices of <callback>: <count>, first <n>,\n"
      "                  last <n>\")\n"
      "  --list-notices after|before\n"
      "                  the same, and then the callback of every notice (\"notice <n>: <callback>\")\n"
      "  --editor        saves the loaded level as the level editor does, shows a variant with a duplicate\n"
      "                  identifier refused, reads the saved file back and compares it; after the cut scene\n"
      "                  the camera path tester flies the performance paths inside the editor\n"
      "  --help          this text\n");
}
}  // namespace

// Reads the options from left to right into a HostOptions, checks those that depend on each other
// once the whole line is read, and passes the result to RunSampleHost, whose return value becomes
// the exit code. A command line that is refused ends with code 2 and a message on stderr before
// the host runs.
int main(int argc, char** argv) {
  HostOptions options;
  // Records that --frames was given, whatever its value, so that --scopes can tell a chosen 30
  // from the default 30.
  bool framesGiven = false;
  // Kept apart from options.bLevelChangeBefore until the loop ends, because --count-notices and
  // --level-change-at may come in either order and are compared afterwards.
  bool countBefore = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // Takes the argument after the current option and moves i onto it, so that the loop does not
    // read it as an option itself. The argument is taken as it stands, even with leading dashes:
    // "--plugin --quiet" makes "--quiet" the file name. Each call uses up one argument, so a
    // branch calls it once.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        fprintf(stderr, "QuenvarelHost: %s needs a value\n", a);
        exit(2);
      }
      return argv[++i];
    };
    // Takes effect at once: options after it are not looked at, while a bad one before it has
    // already ended the process with 2.
    if (!strcmp(a, "--help") || !strcmp(a, "-h")) {
      PrintHelp();
      return 0;
    } else if (!strcmp(a, "--plugin")) {
      // The file and directory options keep pointers into argv, not copies; argv lasts until the
      // process ends.
      options.szPluginFile = value();
    } else if (!strcmp(a, "--data")) {
      options.szDataDir = value();
    } else if (!strcmp(a, "--overlay")) {
      options.szOverlayDir = value();
    } else if (!strcmp(a, "--exit-at")) {
      options.szExitAtPhase = value();
    } else if (!strcmp(a, "--level-change-at")) {
      const char* text = value();
      // One text fills the notice, the action and the order. N counts from 1 because a notice of 0
      // stands for "no level change" in the checks after the loop.
      if (!HostLevelChange::Parse(text, options.iLevelChangeNotice, options.eLevelChange, options.bLevelChangeBefore)) {
        fprintf(stderr, "QuenvarelHost: --level-change-at takes N:ACTION[:before], N from 1, ACTION load, unload, dispose-all or remove (not %s)\n", text);
        return 2;
      }
    } else if (!strcmp(a, "--count-notices") || !strcmp(a, "--list-notices")) {
      // Or-ed, so that a later --count-notices does not take the listing back; of several orders
      // given, the last one counts.
      options.bListNotices = options.bListNotices || !strcmp(a, "--list-notices");
      const char* order = value();
      // strcmp gives 0 for equal texts, so this is true only when the order is neither of the two
      // words.
      if (strcmp(order, "after") && strcmp(order, "before")) {
        fprintf(stderr, "QuenvarelHost: %s takes after or before (not %s)\n", a, order);
        return 2;
      }
      options.bCountNotices = true;
      countBefore = !strcmp(order, "before");
    } else if (!strcmp(a, "--scene")) {
      options.szSceneFile = value();
    } else if (!strcmp(a, "--batch")) {
      options.szBatchFile = value();
    } else if (!strcmp(a, "--level")) {
      options.iLevel = atoi(value());
    } else if (!strcmp(a, "--layers")) {
      // Base 0 accepts decimal, hexadecimal and octal: 18, 0x12 and 022 give the same mask.
      options.iLayerMask = (int)strtol(value(), nullptr, 0);
    } else if (!strcmp(a, "--frames")) {
      options.iFrames = atoi(value());
      framesGiven = true;
    } else if (!strcmp(a, "--dt")) {
      // Text that is not a number becomes 0 here, which the frame time check after the loop
      // refuses.
      options.fFrameTime = (float)atof(value());
    } else if (!strcmp(a, "--maze")) {
      // Reduces the number to 0 or 1, so "--maze 5" answers 1.
      options.iMazeAnswer = atoi(value()) ? 1 : 0;
    } else if (!strcmp(a, "--cutscene")) {
      options.szCutSceneFile = value();
    } else if (!strcmp(a, "--save-batch")) {
      options.szSaveBatchFile = value();
    } else if (!strcmp(a, "--editor")) {
      options.bEditor = true;
    } else if (!strcmp(a, "--no-world")) {
      options.bWorld = false;
    } else if (!strcmp(a, "--scopes")) {
      options.bScopes = true;
    } else if (!strcmp(a, "--perf")) {
      options.bPerf = true;
    } else if (!strcmp(a, "--capture")) {
      options.szCaptureDir = value();
    } else if (!strcmp(a, "--quiet")) {
      options.bQuiet = true;
    } else {
      // A stray value without an option ends here as well, since the options with a value have
      // already used up theirs.
      fprintf(stderr, "QuenvarelHost: unknown option %s (see --help)\n", a);
      return 2;
    }
  }
  // Done after the loop so that the place of --frames does not matter: "--scopes --frames 10"
  // keeps 10, and "--scopes" alone gets 70.
  if (options.bScopes && !framesGiven) options.iFrames = 70;
  // The same handler counts the notices and asks for the level change, and there is one order flag
  // for both, so the two options have to agree: "--count-notices after" with "--level-change-at
  // 3:load:before" is refused.
  if (options.bCountNotices && options.iLevelChangeNotice > 0 && countBefore != options.bLevelChangeBefore) {
    fprintf(stderr, "QuenvarelHost: --count-notices and --level-change-at name different orders\n");
    return 2;
  }
  // Without a level change the count alone decides the order; with one, the check above has
  // already found the two equal.
  if (options.bCountNotices && options.iLevelChangeNotice == 0) options.bLevelChangeBefore = countBefore;
  // Tested only after the loop, so that --help works without a plug-in.
  if (!options.szPluginFile) {
    fprintf(stderr, "QuenvarelHost: --plugin is required (see --help)\n");
    return 2;
  }
  // Written as a negated "above 0" because atof reads "nan" as not-a-number, for which every
  // comparison is false: this form refuses it, while "<= 0" would let it through. Zero frames are
  // allowed.
  if (options.iFrames < 0 || !(options.fFrameTime > 0.0f)) {
    fprintf(stderr, "QuenvarelHost: frames must be 0 or more and the frame time above 0\n");
    return 2;
  }
  return RunSampleHost(options);
}
