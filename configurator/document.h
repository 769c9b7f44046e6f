// One complete amplifier configuration: the draft that the user edits and
// stores in a .qcf file, or the live mirror of the connected amplifier.
#pragma once

#include "channel.h"
#include "dspsetup.h"

#include <wx/string.h>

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

    // Writes the document to a .qcf file: lines of an existing file stay in
    // place, and the file is not touched when no value differs.  False (with
    // one message naming the file) when it cannot be written; the document
    // then stays modified under its former file name.
    bool save(const wxString& path);
    // Reads a .qcf file; false when it has no "model" key or does not exist
    // (the document is then reset and takes `path` as its file name).  A file
    // that is no configuration at all (it cannot be read, is larger than
    // 16 MiB, or is not empty yet holds none of the entries this reader
    // reads, each in its own group) is refused with one message naming it
    // (none when `quiet`): false, `*refused` set, the document as it was.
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
    // Reads every field that a .qcf file can give, "model" among them, over
    // the reset values.
    void readEntries(wxConfigBase& config);
};
