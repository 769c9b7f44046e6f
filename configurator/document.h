// One complete amplifier configuration: the draft that the user edits and
// stores in a .qcf file, or the live mirror of the connected amplifier.
#pragma once

#include "channel.h"
#include "dspsetup.h"

#include <wx/string.h>

#include <string>

class wxConfigBase;

class CDocument
{
public:
    static const int maxChannels = 4;
    static const int maxDspSetups = 1000;

    CDocument();
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // Every field to its start value except `port` and `ampname`.
    void reset();
    // reset(), then the model and the channel and setup counts of `other`.
    void reset(const CDocument& other);

    // Speed of sound in metres per second at this document's temperature.
    double getMeters_per_second() const;

    // Writes the document to a .qcf file that load takes back with every
    // value: lines of an existing configuration stay in place, and the file
    // is not touched when no value differs; a file that load refuses is
    // replaced.  False (with one message naming the file) when it cannot be
    // written; the document then stays modified under its former file name,
    // and nothing new is left in the folder.
    bool save(const wxString& path);
    // Reads a .qcf file; false when it is empty (nothing but blank space) or
    // does not exist: the document is then reset and takes `path` as its file
    // name.  A file that is no configuration (it cannot be read, is larger
    // than 16 MiB, has no "model" entry at the root, is markup, or is not text
    // up to its model line) is refused with one message naming it (none when
    // `quiet`): false, `*refused` set, the document as it was.
    bool load(const wxString& path, bool* refused = nullptr, bool quiet = false);

    // The model as stored in files and printed: "V0100", "V0150" or "V0151".
    static wxString modelName(int model);
    // The setup memory of a model: 5, 10 or 300 setups.
    static int modelDspSetups(int model);

    CChannel channel[maxChannels];
    CDspSetup dspsetup[maxDspSetups];
    int model;
    int firmwareVersion;
    wxString documentFilename;
    wxString port;
    double temperature;      // air temperature in degrees Celsius
    int activedspsetup;      // index of the active slot, -1 for none (bypassed)
    bool modified;
    int numberOfChannels;    // 1 to 4
    int numberOfDspSetups;   // 0 to 1000
    wxString ampname;
    bool powerOn;

private:
    // Writes every field that a .qcf file holds, in the order of a new file.
    void writeEntries(wxConfigBase& config) const;
    // Whether load takes a file of `bytes` and reads from it every value that
    // it reads from `fresh`, the file this document writes on its own.
    bool readsBack(const std::string& bytes, const std::string& fresh) const;
    // Reads every field that a .qcf file can give, "model" among them, over
    // the reset values.
    void readEntries(wxConfigBase& config);
};
