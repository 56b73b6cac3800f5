// File transfers for the terminal front end:
//   :sendfile NICK PATH...   offer files or folders (NICK may be an address;
//                            "double quotes" keep a name with spaces whole)
//   :accept N, :decline N    answer offer N
//   :cancel N                stop transfer N
//   :transfers               list every transfer, then TRANSFERS COUNT
//   :trustkey NICK           accept the new key a peer shows
//   :receivefolder [PATH|-]  where received files go (kept; "-": the default)
// and the lines it prints:
//   OFFER N NICK files=K bytes=B: NAME | NAME ...    an offer waits for us
//   TRANSFER N in|out STATE NICK files=K bytes=B moved=M [saved=NAME|...]
//            [why=TEXT]                               a transfer changed
//   KEYCHANGED NICK pinned=HEX now=HEX               a peer's key changed
#pragma once

#include "comm/files/IFileTransfersView.h"

#include <string>
#include <vector>

class TQVMan;
class TFileTransfers;
class TTerminalFrontEnd;

class TTermFiles : public IFileTransfersView {
public:
    TTermFiles(TQVMan& man, TFileTransfers& files, TTerminalFrontEnd& front);
    ~TTermFiles() override;

    // False for commands that are not ours. The argument is UTF-8.
    bool Command(const std::string& name, const std::string& argument);

    void TransferChanged(const TTransfer& transfer) override;
    void KeyChanged(const std::string& address, const std::string& nick, const std::string& pinned,
                    const std::string& presented) override;

    // Words split at spaces; a double-quoted run is one word.
    static std::vector<std::string> Words(const std::string& text);

private:
    // The address of the row with this caption (UTF-8), or the text itself
    // when it is an address of the list; empty when neither.
    std::string AddressOf(const std::string& nick) const;
    std::string Line(const TTransfer& t) const;
    bool Answer(const std::string& argument, bool accept);

    TQVMan& Man;
    TFileTransfers& Files;
    TTerminalFrontEnd& Front;
};
