#pragma once

// A couple's registration certificate: the two partners' avatars and nicknames, its number, the
// couple ring's model, a background picked by the certificate item, a name line and a content
// text. The owner may edit the two texts. The state that owns the player panel opens it for the
// target the panel stored in the player manager; it asks for the certificate when it is built.

#include <cstdint>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"

class CMsg;
struct CoupleCertificate;

class CCertificateDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT   = "CertificateDlg\\CertificateDlg.xml";
    static constexpr const char* PICTURES = "CertificateDlg\\";

    // One row of the background table: a still picture has no frames.
    struct Background {
        int32_t     item;
        const char* picture;
        int32_t     frames;    // 0: a still ".an" picture
        uint32_t    interval;  // ms between frames
        float       x, y;
    };
    // The row of a certificate item; an item missing from the table gets the default row.
    static const Background& FindBackground(int32_t item);

    CCertificateDlg();
    ~CCertificateDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void OnModify();    // "CateModifyBtn"
    void OnAccept();    // "CateAcceptBtn"
    void OnTextEdit();  // either edit box changed

    bool                            IsAnimated() const { return m_animated; }
    const std::vector<std::string>& GetFrameNames() const { return m_frameNames; }

private:
    void OnCertificateAck(CMsg& msg);      // 6519
    void OnCertificateEditAck(CMsg& msg);  // 6521
    void Fill(const CoupleCertificate& certificate);
    void SetViewing(bool viewing);

    bool                     m_animated = false;
    std::vector<std::string> m_frameNames;  // the pictures asked for the background
};
