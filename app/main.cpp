#include "app/gui/ParlowinApp.h"

int main(int argc, char** argv)
{
    ParlowinApp app;
    return app.run(argc, argv);
}
