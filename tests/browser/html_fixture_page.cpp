// Writes the HTML page of one of the writers' fixture hosts to the file named by its last
// argument, for the browser test: "small" (the default), "many" (300 nodes of about the same
// traffic over a month) or "huge" (the small host and a node of the widest figures).
#include <fstream>
#include <iostream>
#include <string>

#include "report_command/html_writer.h"
#include "report_fixture.h"

int main(int argc, char** argv) {
  using namespace tresk;
  const std::string fixture = argc == 3 ? argv[1] : "small";
  if (argc < 2 || argc > 3 || (fixture != "small" && fixture != "many" && fixture != "huge")) {
    std::cerr << "usage: html_fixture_page [small|many|huge] PAGE.html\n";
    return 2;
  }
  const report_command::ReportResults results = fixture == "many"
                                                    ? testing::FixtureBusyHost(300, 30)
                                                : fixture == "huge" ? testing::FixtureHugeFigures()
                                                                    : testing::FixtureResults();
  const char* name = argv[argc - 1];
  std::ofstream page(name, std::ios::binary | std::ios::trunc);
  report_command::WriteHtmlReport(results, report_command::HealthLimits{}, page);
  page.close();
  if (!page) {
    std::cerr << "html_fixture_page: cannot write " << name << "\n";
    return 1;
  }
  return 0;
}
