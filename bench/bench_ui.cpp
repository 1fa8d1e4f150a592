// Loading a 300-control layout from memory into a layer, next to pugixml parsing the same bytes
// alone; the layout load should stay within three times the bare parse. The walk over the parsed
// elements and the controls made without XML show the parts of the load no reader avoids.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <iterator>
#include <memory>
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

// What the layout describes, as the layer holds it: 30 panels on the layer and 9 windows on
// each, every one registered under its name, with its parent and its rectangle. Empty when it
// is so, else what differs.
std::string CheckScreen(const Ctl2D::CCtlStatic& layer, const CMrvUIMgr& ui) {
    const auto children = [](const Ctl2D::CCtlWindow& window) {
        int count = 0;
        for (const Ctl2D::CCtlWindow* child = window.GetFirstChild(); child != nullptr;
             child                          = child->GetNextSibling()) {
            ++count;
        }
        return count;
    };
    const auto placed = [&ui](const std::string& name, const Ctl2D::CCtlWindow* parent, float x,
                              float y, int w, int h) -> const Ctl2D::CCtlWindow* {
        const auto* const control = dynamic_cast<const Ctl2D::CCtlWindow*>(ui.FindControl(name));
        if (control == nullptr || control->GetName() != name || control->GetParent() != parent ||
            control->m_x != x || control->m_y != y || control->GetWidth() != w ||
            control->GetHeight() != h) {
            return nullptr;
        }
        return control;
    };
    if (children(layer) != 30) {
        return "the layer holds " + std::to_string(children(layer)) + " panels, not 30";
    }
    for (int panel = 0; panel < 30; ++panel) {
        const std::string  name = "Panel" + std::to_string(panel);
        const auto* const window =
            placed(name, &layer, static_cast<float>(panel * 20), 10, 200, 150);
        if (window == nullptr) {
            return name + " is missing, misplaced or elsewhere";
        }
        if (children(*window) != 9) {
            return name + " holds " + std::to_string(children(*window)) + " windows, not 9";
        }
        for (int item = 0; item < 9; ++item) {
            const std::string itemName =
                "Item" + std::to_string(panel) + "_" + std::to_string(item);
            if (placed(itemName, window, static_cast<float>(item * 20), 20, 18, 18) == nullptr) {
                return itemName + " is missing, misplaced or elsewhere";
            }
        }
    }
    return {};
}

void BM_LoadLayout300(benchmark::State& state) {
    CMrvUIMgr                  ui;  // the name maps the controls are registered in
    Ctl2D::CXMLInterfacePharse reader;
    Ctl2D::CCtlStatic          layer;
    // One load looked at whole before the timed ones, each of which is looked at in part.
    if (!reader.LoadScreenFromMemory(&layer, Layout300(), "bench.xml")) {
        state.SkipWithError(reader.GetError().c_str());
        return;
    }
    if (const std::string wrong = CheckScreen(layer, ui); !wrong.empty()) {
        state.SkipWithError(wrong.c_str());
        return;
    }
    layer.DeleteChildren();
    for (auto _ : state) {
        if (!reader.LoadScreenFromMemory(&layer, Layout300(), "bench.xml")) {
            state.SkipWithError(reader.GetError().c_str());
            break;
        }
        const Ctl2D::CCtlWindow* const last = layer.GetFirstChild();  // the newest child first
        if (last == nullptr || last->GetName() != "Panel29" ||
            ui.FindControl("Item29_8") == nullptr) {
            state.SkipWithError("the last panel or its last window is missing");
            break;
        }
        layer.DeleteChildren();  // the next load replaces the screen, as a layer's loads do
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Layout300().size()));
}
BENCHMARK(BM_LoadLayout300);

void BM_PugixmlParseOnly(benchmark::State& state) {
    {
        // The same 300 elements the layout load makes controls of, counted once.
        pugi::xml_document doc;
        doc.load_buffer(Layout300().data(), Layout300().size(),
                        pugi::parse_default | pugi::parse_comments, pugi::encoding_utf8);
        size_t elements = 0;
        for (pugi::xml_node panel : doc.child("Screen").children("Window")) {
            elements += 1 + static_cast<size_t>(std::distance(panel.children("Window").begin(),
                                                              panel.children("Window").end()));
        }
        if (elements != 300) {
            state.SkipWithError("the layout does not parse into 300 elements");
            return;
        }
    }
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
    const auto build = [&] {
        size_t at = 0;
        for (int panel = 0; panel < 30; ++panel) {
            Ctl2D::CCtlStatic* const window =
                make(names[at++], {panel * 20, 10, panel * 20 + 200, 160}, &layer);
            for (int item = 0; window != nullptr && item < 9; ++item) {
                make(names[at++], {item * 20, 20, item * 20 + 18, 38}, window);
            }
        }
    };
    build();
    if (const std::string wrong = CheckScreen(layer, ui); !wrong.empty()) {
        state.SkipWithError(wrong.c_str());
        return;
    }
    layer.DeleteChildren();
    for (auto _ : state) {
        build();
        if (ui.FindControl("Item29_8") == nullptr) {
            state.SkipWithError("the last control is missing");
            break;
        }
        layer.DeleteChildren();
    }
}
BENCHMARK(BM_BuildControlsOnly);

// The name map's part of that floor: the same 300 names registered and forgotten, as a load and
// the deletion of its controls do, without making or deleting a control.
void BM_NameMapOnly(benchmark::State& state) {
    CMrvUIMgr                                       ui;
    std::vector<std::unique_ptr<Ctl2D::CCtlStatic>> controls;
    for (int panel = 0; panel < 30; ++panel) {
        controls.push_back(std::make_unique<Ctl2D::CCtlStatic>());
        controls.back()->SetName("Panel" + std::to_string(panel));
        for (int item = 0; item < 9; ++item) {
            controls.push_back(std::make_unique<Ctl2D::CCtlStatic>());
            controls.back()->SetName("Item" + std::to_string(panel) + "_" + std::to_string(item));
        }
    }
    const auto registerAll = [&] {
        for (const auto& control : controls) {
            ui.RegisterControl(control->GetName(), control.get());
        }
    };
    const auto forgetAll = [&] {
        for (const auto& control : controls) {
            ui.ForgetControl(control->GetName(), control.get());
        }
    };
    // Every name found as registered once, and none once forgotten, before the timed rounds.
    registerAll();
    for (const auto& control : controls) {
        if (ui.FindControl(control->GetName()) != control.get()) {
            state.SkipWithError((control->GetName() + " is not found as registered").c_str());
            return;
        }
    }
    forgetAll();
    for (const auto& control : controls) {
        if (ui.FindControl(control->GetName()) != nullptr) {
            state.SkipWithError((control->GetName() + " is found once forgotten").c_str());
            return;
        }
    }
    for (auto _ : state) {
        registerAll();
        if (ui.FindControl("Item29_8") != controls.back().get()) {
            state.SkipWithError("the last name is not found");
            break;
        }
        forgetAll();
    }
}
BENCHMARK(BM_NameMapOnly);

}  // namespace
