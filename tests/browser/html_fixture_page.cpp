// Writes the HTML page of the writers' fixture host to the file named by its argument, for the
// browser test.
#include <fstream>
#include <iostream>

#include "report_command/html_writer.h"
#include "report_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: html_fixture_page PAGE.html\n";
    return 2;
  }
  std::ofstream page(argv[1], std::ios::binary | std::ios::trunc);
  tresk::report_command::WriteHtmlReport(tresk::testing::FixtureResults(), page);
  page.close();
  if (!page) {
    std::cerr << "html_fixture_page: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
