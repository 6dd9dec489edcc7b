/*
 * Pairs Qt's colour roles with entries of the system colour table to build one QPalette, then sets
 * it on the running application. Colours come from SystemColorRGB by index, so a changed table
 * entry changes the palettes built afterwards.
 */
#include "platform/canvas/ClassicPalette.h"

#include <QGuiApplication>
#include <QPalette>

#include "platform/canvas/QtColor.h"

namespace vandrel {

namespace {

QColor System(int index) { return ToQColor(SystemColorRGB(index)); }

}  // namespace

QPalette ClassicPalette() {
  using namespace syscolor;
  QPalette palette;
  const struct {
    QPalette::ColorRole role;
    int color;
  } roles[] = {
      {QPalette::Window, kBtnFace},
      {QPalette::WindowText, kWindowText},
      {QPalette::Base, kWindow},
      {QPalette::AlternateBase, kBtnFace},
      {QPalette::Text, kWindowText},
      {QPalette::Button, kBtnFace},
      {QPalette::ButtonText, kBtnText},
      {QPalette::BrightText, kHighlightText},
      {QPalette::Light, kBtnHighlight},
      {QPalette::Midlight, k3DLight},
      {QPalette::Dark, kBtnShadow},
      {QPalette::Mid, kBtnShadow},
      {QPalette::Shadow, k3DDkShadow},
      {QPalette::Highlight, kHighlight},
      {QPalette::HighlightedText, kHighlightText},
      {QPalette::ToolTipBase, kInfoBk},
      {QPalette::ToolTipText, kInfoText},
      {QPalette::PlaceholderText, kGrayText},
      {QPalette::Link, kHotLight},
  };
  // Without a colour group, setColor writes the role for the active, inactive and disabled groups
  // at once. The loop for disabled text must therefore come second, or this one would overwrite
  // its grey.
  for (const auto& r : roles) palette.setColor(r.role, System(r.color));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, System(kGrayText));
  return palette;
}

void UseClassicPalette() { QGuiApplication::setPalette(ClassicPalette()); }

}  // namespace vandrel
