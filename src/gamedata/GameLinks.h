#pragma once

// What the server-fed managers need of the program around them: the connection to send on, the
// message box, the recommendation login, the maker of the effects they own. The root connects
// them at start; unconnected, a send is logged and dropped and the rest do nothing, as in tests
// that do not look at them.

#include <functional>
#include <memory>
#include <string>

class CMsg;
class CPlayerInfo;
class IGameEffect;

struct GameLinks {
    std::function<void(const CMsg& msg, int flag)>         send;
    std::function<void(int kind, const std::string& text)> messageBox;  // text in GBK
    std::function<void(bool enable)>                       enableScreen;  // the screen's input
    std::function<bool()>                                  recommendLoggedIn;
    std::function<void(const CPlayerInfo& local)>          startRecommendLogin;
    std::function<std::unique_ptr<IGameEffect>()>          makeEffect;  // a new emitter
    std::function<void(CMsg& msg)>                         missionText;  // a 14005 body
};

void             SetGameLinks(GameLinks links);
const GameLinks& GetGameLinks();

void GameSend(const CMsg& msg, int flag);
void GameMessageBox(int kind, const std::string& text);
void GameEnableScreen(bool enable);
void GameMissionText(CMsg& msg);
