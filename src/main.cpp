#include <string>
#include <vector>

#include "run/run_analyser.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return tresk::MainProgram(tresk::CommandTail(arguments));
}
