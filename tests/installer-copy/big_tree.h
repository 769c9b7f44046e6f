// A source tree of many files in many folders with an installation script
// that lists each file, for the installation of a whole product and its
// benchmark.
#pragma once

#include <string>

struct TreeShape
{
    int folders;
    int files;
    int fileSize;  // bytes per file
};

// Writes the tree under root\disk1 (folders "d00", "d01", ..., files
// "f0000.bin", ... spread over them, contents from the file's number) and the
// script appsetup.inf in root, which installs folder dNN into $(APPPATH)\dNN.
void MakeTree(const std::string& root, const TreeShape& shape);

// Compares every file of the tree with its installed copy under target;
// returns the number of files that differ or are missing.
int CountDifferences(const std::string& root, const std::string& target, const TreeShape& shape);

// Installs the tree's copy lists for every disk id as the installation
// sequence does; 1 when all lists were handled.
int InstallTree();
