#include <string>
#include <vector>

#include "platform/screen.h"
#include "run/run_analyser.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  tresk::platform::TheScreen().SetRenderer(tresk::platform::RendererForStandardOutput());
  return tresk::MainProgram(tresk::CommandTail(arguments));
}
