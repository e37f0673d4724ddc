// zozava-batch: the headless front end of the simulation.
#include "batch_runner.h"

int main(int argc, char** argv) {
  return zozava::batch::batchMain(argc, argv);
}
