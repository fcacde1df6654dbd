#include "core/demo_settings.h"

DemoSettings demoSettings;
std::string baseDirectory;

std::string makeBaseDirectory(const std::string& currentDirectory) {
    // A root such as "/" (or a drive root "D:\") already ends in a separator and stays as it is.
    if (!currentDirectory.empty() &&
        (currentDirectory.back() == '/' || currentDirectory.back() == '\\')) {
        return currentDirectory;
    }
    return currentDirectory + '/';
}
