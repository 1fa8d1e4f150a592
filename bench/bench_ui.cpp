// Loading a 300-control layout from memory into a layer, next to pugixml parsing the same bytes
// alone; the layout load should stay within three times the bare parse. The walk over the parsed
// elements and the controls made without XML show the parts of the load no reader avoids.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "2DControl/XMLInterfacePharse.h"
#include "MrvUIMgr.h"
#include "platform/Gbk.h"

namespace {

// 30 panels of 9 windows each, plus the panels: 300 named controls.
const std::string& Layout300() {
    static const std::string layout = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Screen name=\"" +
                          Gbk("测试") + "\">\n";
        for (int panel = 0; panel < 30; ++panel) {
            xml += "  <Window name=\"Panel" + std::to_string(panel) + "\" x=\"" +
                   std::to_string(panel * 20) + "\" y=\"10\" w=\"200\" h=\"150\" needscrollwhell=\"false\">\n";
            for (int item = 0; item < 9; ++item) {
                xml += "    <Window name=\"Item" + std::to_string(panel) + "_" +
                       std::to_string(item) + "\" x=\"" + std::to_string(item * 20) +
                       "\" y=\"20\" w=\"18\" h=\"18\"/>\n";
            }
            xml += "  </Window>\n";
        }
        return xml + "</Screen>\n";
    }();
    return layout;
}

void BM_LoadLayout300(benchmark::State& state) {
    CMrvUIMgr                  ui;  // the name maps the controls are registered in
    Ctl2D::CXMLInterfacePharse reader;
    Ctl2D::CCtlStatic          layer;
    for (auto _ : state) {
        if (!reader.LoadScreenFromMemory(&layer, Layout300(), "bench.xml")) {
            state.SkipWithError(reader.GetError().c_str());
            break;
        }
        if (ui.FindControl("Item29_8") == nullptr) {
            state.SkipWithError("the last control is missing");
            break;
        }
        layer.DeleteChildren();  // the next load replaces the screen, as a layer's loads do
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Layout300().size()));
}
BENCHMARK(BM_LoadLayout300);

void BM_PugixmlParseOnly(benchmark::State& state) {
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_buffer(Layout300().data(), Layout300().size(),
                             pugi::parse_default | pugi::parse_comments, pugi::encoding_utf8)) {
            state.SkipWithError("the layout does not parse");
            break;
        }
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Layout300().size()));
}
BENCHMARK(BM_PugixmlParseOnly);

// The walk any reader of the parsed layout pays: every element and every attribute's name and
// value, through pugixml's calls.
void BM_PugixmlWalkOnly(benchmark::State& state) {
    pugi::xml_document doc;
    if (!doc.load_buffer(Layout300().data(), Layout300().size(),
                         pugi::parse_default | pugi::parse_comments, pugi::encoding_utf8)) {
        state.SkipWithError("the layout does not parse");
        return;
    }
    const auto visit = [](const pugi::xml_node& node) {
        size_t seen = node.type() + static_cast<unsigned char>(node.name()[0]);
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            seen +=
                static_cast<unsigned char>(a.name()[0]) + static_cast<unsigned char>(a.value()[0]);
        }
        return seen;
    };
    for (auto _ : state) {
        size_t seen = 0;
        for (pugi::xml_node panel = doc.child("Screen").first_child(); panel;
             panel                = panel.next_sibling()) {
            seen += visit(panel);
            for (pugi::xml_node item = panel.first_child(); item; item = item.next_sibling()) {
                seen += visit(item);
            }
        }
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_PugixmlWalkOnly);

// The floor under the layout load: the same 300 controls made, named, registered and deleted
// without any XML.
void BM_BuildControlsOnly(benchmark::State& state) {
    CMrvUIMgr                ui;
    Ctl2D::CCtlStatic        layer;
    std::vector<std::string> names;
    for (int panel = 0; panel < 30; ++panel) {
        names.push_back("Panel" + std::to_string(panel));
        for (int item = 0; item < 9; ++item) {
            names.push_back("Item" + std::to_string(panel) + "_" + std::to_string(item));
        }
    }
    const auto make = [&ui](const std::string& name, const DevRect& rect,
                            Ctl2D::CCtlWindow* parent) -> Ctl2D::CCtlStatic* {
        auto* const control = new Ctl2D::CCtlStatic;
        control->SetName(name);
        if (!control->Create(nullptr, &rect, parent, -1)) {
            delete control;
            return nullptr;
        }
        ui.RegisterControl(control->GetName(), control);
        return control;
    };
    for (auto _ : state) {
        size_t at = 0;
        for (int panel = 0; panel < 30; ++panel) {
            Ctl2D::CCtlStatic* const window =
                make(names[at++], {panel * 20, 10, panel * 20 + 200, 160}, &layer);
            for (int item = 0; window != nullptr && item < 9; ++item) {
                make(names[at++], {item * 20, 20, item * 20 + 18, 38}, window);
            }
        }
        if (ui.FindControl("Item29_8") == nullptr) {
            state.SkipWithError("the last control is missing");
            break;
        }
        layer.DeleteChildren();
    }
}
BENCHMARK(BM_BuildControlsOnly);

}  // namespace
