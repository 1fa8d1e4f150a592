// A client's message read by a test-server script field by field, in the order the message's
// own bytes choose, and each value written back: the script reader never reads outside the
// message and a short message only fails its session.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "testserver/ServerScriptHost.h"

namespace fuzz_testserver_reader {

namespace {

const char* const SCRIPT = R"(
on(1, function(m)
  local values = {}
  while m:left() > 0 do
    local kind = m:byte() % 10
    if kind == 0 then values[#values + 1] = {"byte", m:byte()}
    elseif kind == 1 then values[#values + 1] = {"word", m:word()}
    elseif kind == 2 then values[#values + 1] = {"dword", m:dword()}
    elseif kind == 3 then values[#values + 1] = {"short", m:short()}
    elseif kind == 4 then values[#values + 1] = {"int", m:int()}
    elseif kind == 5 then values[#values + 1] = {"float", m:float()}
    elseif kind == 6 then values[#values + 1] = {"string", m:string("text")}
    elseif kind == 7 then values[#values + 1] = {"bytes", m:bytes(m:byte("count"))}
    elseif kind == 8 then m:dword("checked", 7)
    else m:string("named", "abc") end
  end
  m:done()
  send(2, function(w)
    for _, v in ipairs(values) do w[v[1]](w, v[2]) end
  end)
end)
)";

class CNullClient final : public IScriptClient {
public:
    void Send(const CMsg&) override {}
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One script state for the run (a fresh one costs two thirds of the speed): the script keeps
    // nothing outside the handler's locals, and each input has a session of its own.
    static CNullClient       client;
    static CServerScriptHost host([](const std::string&) {},
                                  ScriptLimits{size_t{16} << 20, 1000000});
    static const bool        loaded = [] {
        std::string error;
        return host.Load(SCRIPT, "fuzz.lua", error);
    }();
    if (!loaded) {
        __builtin_trap();
    }
    CMsg msg(1);
    msg.WriteData(data, std::min(size, MSG_MAX_BODY));
    const int session = host.OpenSession(&client, 0);
    host.Deliver(session, msg, 0);
    host.CloseSession(session);
    return 0;
}

}  // namespace fuzz_testserver_reader
