#include "classic/help_text.h"

#include "session/identity.h"

namespace tresk::classic {

InfoRequest InfoRequestOf(const std::vector<std::string>& arguments) {
  // Two or more arguments joined by blanks always hold a blank, which none of the words has.
  if (arguments.size() != 1) return InfoRequest::None;
  const std::string& word = arguments.front();
  if (word == "--help" || word == "-h" || word == "/?") return InfoRequest::Usage;
  if (word == "--version") return InfoRequest::Version;
  return InfoRequest::None;
}

std::string VersionText() {
  return session::ProgramTitle + " " + session::ProgramVersion + "\n";
}

std::string UsageText() {
  return "Usage: tresk NETWORKID=n [DAYS=n]\n"
         "       tresk --help | -h | /?\n"
         "       tresk --version\n"
         "       tresk report [options]   (read-only analysis; tresk report --help)\n"
         "\n" +
         session::ProgramTitle + " " + session::ProgramVersion +
         "\n"
         "Archives the ODAX host's network logs into day files, scans the day files of\n"
         "the last days and writes a report per remote node to tresk.txt in the host's\n"
         "main directory, then shows it.\n"
         "\n"
         "Start it in the host's main directory, the one holding syspaths.cfg: the\n"
         "host's 360-byte path record, whose three 40-byte fields at offsets 0, 40\n"
         "and 80 hold the main directory, one not used, and the data directory.\n"
         "\n"
         "Options (anywhere on the command line, in any letter case):\n"
         "  NETWORKID=n  required; only its presence is tested\n"
         "  DAYS=n       reach back n days before today (default 7: eight day files);\n"
         "               the window never reaches into the previous year\n"
         "Any other word is ignored, with a warning on standard error. A DAYS= with\n"
         "no number, or with more after its number, is warned about with the value used.\n"
         "Calls the window leaves out (days before 1 January, or later days in a day\n"
         "file filed under a day before the window) are warned about on standard error,\n"
         "with the \"tresk report\" command that counts them by their own date.\n"
         "\n"
         "Files (DOS paths from syspaths.cfg; DATA is its data directory):\n"
         "  read     syspaths.cfg, DATA\\net.0, DATA\\DEFINE.NET, DATA\\net.<k>,\n"
         "           DATA\\network.log, DATA\\netlog.1 to netlog.3, the day files\n"
         "  written  DATA\\netlog<yy>.<ddd> day files (copies of the logs) and tresk.txt\n"
         "           in the main directory, each written beside its name and renamed\n"
         "           over it, so it is replaced whole or stays as it was\n"
         "  created  DATA\\net.0 and DATA\\DEFINE.NET when missing (empty);\n"
         "           the open trace TRESK<digits>.LOG in the starting directory\n"
         "  deleted  DATA\\zemla.net (a scratch list), the open trace at a normal end,\n"
         "           and the temporaries of runs that were killed\n"
         "An empty file that it tests for counts as missing and is kept.\n"
         "The host's logs are never written to. An open trace left behind names, in\n"
         "its last lines, the file the run was opening when it stopped.\n"
         "\n"
         "Drives: DOS paths are resolved one component at a time, ignoring case. The\n"
         "drive of the main directory is inferred from where the run starts (started\n"
         "in /srv/bbs/ODAX with main directory C:\\ODAX, C: is /srv/bbs).\n"
         "  TRESK_DRIVE_<letter>=DIR  maps a drive explicitly (TRESK_DRIVE_C=/srv/bbs);\n"
         "                            it wins over the inference\n"
         "A path on a drive with no mapping gives \"Path not found\" and the drive.\n"
         "\n"
         "Exit status:\n"
         "  0  the report was written and shown\n"
         "  1  the run stopped on an error: the message is on standard error, and the\n"
         "     open trace is left behind\n"
         "  2  the run finished, but a day file or the output itself could not be\n"
         "     written, or a file was passed over (standard error says which)\n"
         "  3  a start-up check stopped the run: NETWORKID= is missing, or there is no\n"
         "     syspaths.cfg where it started (the \"*** Fatal Error - ... ***\" line is\n"
         "     shown and written to standard error; the open trace is left behind)\n"
         "\n"
         "On a terminal of at least 80x25 whose TERM is set and not \"dumb\" the screen\n"
         "is drawn in place; otherwise (a pipe, a file, cron) the output is plain text\n"
         "without escape sequences.\n"
         "  TRESK_CHARSET=utf8|ascii|cp437  how text is shown: UTF-8, ASCII boxes or\n"
         "                   code page 437 bytes. Unset: UTF-8 when the locale is UTF-8,\n"
         "                   else ASCII on a terminal and code page 437 bytes elsewhere.\n"
         "tresk.txt is code page 437 bytes whatever is shown.\n"
         "\n"
         "Messages (on standard error; after \"TRESK: \" but the two Fatal Error lines):\n"
         "  *** Fatal Error - NETWORKID= statement missing ***\n"
         "  *** Fatal Error - Not being run from main ODAX directory ***\n"
         "  Not a path record: syspaths.cfg\n"
         "  Path not found: <DOS path>\n"
         "  File not found: <DOS path>\n"
         "  Path/File access error: <DOS path>\n"
         "  Disk full: <DOS path>\n"
         "  Device I/O error: <DOS path>\n"
         "  Out of memory: <DOS path>\n"
         "  Overflow: DAYS=<value>\n"
         "  copy <log> to <day file> failed: <reason>\n"
         "  Another run is working in this tree: <process> holds <main directory>; ...\n"
         "  the output could not be written to standard output (<reason>) ...\n"
         "  warning: <word> is ignored: a run takes only NETWORKID=n and DAYS=n\n"
         "  warning: ... DAYS=<n> is used\n"
         "  warning: TRESK_CHARSET=<value> is not utf8, cp437 or ascii and is ignored\n"
         "  warning: DAYS=<n> reaches back to <date>, but the window starts on ...\n"
         "  warning: <day file> is filed under <date>, before the window, but ...\n"
         "\n"
         "See tresk(1) for the report's columns and what each message means.\n";
}

}  // namespace tresk::classic
