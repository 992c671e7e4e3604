/*
 * Builds the window that carries a top-level window's two soft keys, and answers questions about
 * it. Both CreateMenuBar overloads end in one CreateWindow call, whose WM_CREATE hands the key
 * descriptions to the window's procedure. From then on that procedure holds the only state, the
 * keys and the last pop-up opened, and the MenuBar methods read it by sending messages to the
 * window. Key presses reach the owner as a posted command or as WM_INITMENUPOPUP followed by a
 * pop-up.
 */
#include "platform/ui/menu_bar.h"

#include "platform/gfx/canvas.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"

namespace ui {
namespace {

constexpr int kLabelInset = 4;

class MenuBarProcedure : public WindowProcedure {
 public:
  // Returning false leaves a message to the default handling; true means `result` is the answer.
  bool OnMessage(const Message& m, LResult& result) override {
    const int key = static_cast<int>(m.wParam);
    switch (m.id) {
      case WM_CREATE:
        // Copied because lParam points at the creator's own MenuBarKeys, which may be gone once
        // CreateWindow returns. The copied Menu handles keep the menus alive as long as the bar,
        // so the raw Data pointers given out below stay good that long.
        keys_ = *reinterpret_cast<const MenuBarKeys*>(m.lParam);
        return false;
      case SHCMBM_GETSUBMENU:
        // The range check matters: Key() takes every index but 0 for the right key.
        result = key == 0 || key == 1 ? reinterpret_cast<LResult>(Key(key).popup.data()) : 0;
        return true;
      case SHCMBM_GETMENU:
        result = reinterpret_cast<LResult>(keys_.menu.data());
        return true;
      case MBM_GETLABEL:
        if (auto* out = reinterpret_cast<std::u16string*>(m.lParam);
            out && (key == 0 || key == 1)) {
          *out = Key(key).label;
        }
        result = 0;
        return true;
      case MBM_GETCOMMAND:
        result = key == 0 || key == 1 ? Key(key).command : 0;
        return true;
      case MBM_GETOPENPOPUP:
        // The pop-up can close without the bar being told, so the stored handle is checked before
        // its id is given out.
        result = popup_.IsValid() ? popup_.id() : 0;
        return true;
      case WM_KEYDOWN:
        if (m.wParam == VK_TSOFT1 || m.wParam == VK_TSOFT2) {
          Press(m.window, m.wParam == VK_TSOFT1 ? 0 : 1);
          result = 0;
          return true;
        }
        return false;
      case WM_PAINT:
        Paint(m.window);
        result = 0;
        return true;
      default:
        return false;
    }
  }

 private:
  const SoftKey& Key(int index) const { return index == 0 ? keys_.left : keys_.right; }

  void Press(Window self, int index) {
    const Window owner = self.Owner();
    // A disabled owner gets nothing from its soft keys, as when RunModal has disabled it under a
    // modal window.
    if (!owner.IsValid() || !owner.IsEnabled()) return;
    const SoftKey& key = Key(index);
    if (!key.popup.IsNull()) {
      if (popup_.IsValid()) popup_.Destroy();
      // Sent, not posted, so that the owner has finished changing marks and grayed items before
      // the pop-up opens.
      owner.Send(WM_INITMENUPOPUP, reinterpret_cast<WParam>(key.popup.data()), index);
      popup_ =
          OpenPopupMenu(key.popup, owner, owner, index == 0 ? PopupSide::kLeft : PopupSide::kRight);
    } else if (key.command != 0) {
      owner.Post(WM_COMMAND, MakeCommand(key.command, 0), 0);
    }
  }

  void Paint(Window self) {
    PaintScope paint(self);
    gfx::Canvas& canvas = paint.canvas();
    const gfx::Rect client = self.ClientRect();
    canvas.FillRect(client, kSoftKeyBandColor);
    canvas.SelectFont(&SystemBoldFont());
    canvas.SetTextColor(kSoftKeyTextColor);
    const int middle = client.Width() / 2;
    const unsigned line =
        gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX | gfx::DT_END_ELLIPSIS;
    // The two labels share the band with a gap at the centre. In a band 240 wide, the left one
    // gets 4 to 119 and the right one 121 to 236; a longer label ends in an ellipsis.
    canvas.DrawText(keys_.left.label, gfx::Rect{kLabelInset, 0, middle - 1, client.bottom},
                    gfx::DT_LEFT | line);
    canvas.DrawText(keys_.right.label,
                    gfx::Rect{middle + 1, 0, client.right - kLabelInset, client.bottom},
                    gfx::DT_RIGHT | line);
  }

  MenuBarKeys keys_;
  Window popup_;
};

}  // namespace

// Every failure here returns before the other overload runs, so the owner keeps the menu bar it
// already had.
Window CreateMenuBar(Window owner, int templateId) {
  MenuBarTemplate barTemplate;
  if (!Resources::Program().MenuBar(templateId, barTemplate)) return {};
  MenuBarKeys keys;
  bool needsMenu = false;
  // The menu is loaded only if some key opens a pop-up; a template of plain commands works
  // whatever its menuId.
  for (const SoftKeyTemplate& key : barTemplate.softKeys) needsMenu = needsMenu || key.popup;
  if (needsMenu) {
    keys.menu = Menu::Load(barTemplate.menuId);
    if (keys.menu.IsNull()) return {};
  }
  for (size_t i = 0; i < barTemplate.softKeys.size() && i < 2; ++i) {
    const SoftKeyTemplate& from = barTemplate.softKeys[i];
    SoftKey& to = i == 0 ? keys.left : keys.right;
    to.label = LoadString(from.labelString);
    if (from.popup) {
      to.popup = keys.menu.SubMenu(from.popupIndex);
      if (to.popup.IsNull()) return {};
    } else {
      to.command = from.command;
    }
  }
  return CreateMenuBar(owner, keys);
}

Window CreateMenuBar(Window owner, const MenuBarKeys& keys) {
  if (!owner.IsValid() || owner.IsChild()) return {};
  if (!IsClassRegistered(kMenuBarClass)) RegisterMenuBarClass();
  // The old bar goes first, so an owner has one bar at a time.
  if (const Window old = MenuBarOf(owner); old.IsValid()) old.Destroy();
  CreateParams params;
  params.className = std::u16string(kMenuBarClass);
  params.style = WS_POPUP | WS_VISIBLE;
  params.exStyle = WS_EX_NOACTIVATE;
  params.rect = kSoftKeyBand;
  params.parent = owner;
  // The address of `keys` need only hold during CreateWindow, since WM_CREATE copies what it
  // points to.
  params.createParam = reinterpret_cast<LParam>(&keys);
  const Window bar = CreateWindow(params);
  if (!bar.IsNull()) SetMenuBar(owner, bar);
  return bar;
}

Window CreateWindowWithSoftKeys(std::u16string_view className, std::u16string_view title,
                                const MenuBarKeys& keys) {
  CreateParams params;
  params.className = std::u16string(className);
  params.text = std::u16string(title);
  params.style = WS_VISIBLE;
  params.rect = kWorkArea;
  const Window window = CreateWindow(params);
  if (window.IsNull()) return window;
  // The bar needs an existing owner, so the window is made first and taken down again if the bar
  // fails.
  if (CreateMenuBar(window, keys).IsNull()) {
    window.Destroy();
    return {};
  }
  return window;
}

Menu MenuBar::SubMenu(int softKey) const {
  return Menu::FromData(
      reinterpret_cast<Menu::Data*>(window_.Send(SHCMBM_GETSUBMENU, static_cast<WParam>(softKey))));
}

Menu MenuBar::MainMenu() const {
  return Menu::FromData(reinterpret_cast<Menu::Data*>(window_.Send(SHCMBM_GETMENU)));
}

std::u16string MenuBar::Label(int softKey) const {
  std::u16string label;
  // Send returns only after the bar has filled the local string; for an index other than 0 or 1 it
  // stays empty.
  window_.Send(MBM_GETLABEL, static_cast<WParam>(softKey), reinterpret_cast<LParam>(&label));
  return label;
}

int MenuBar::Command(int softKey) const {
  return static_cast<int>(window_.Send(MBM_GETCOMMAND, static_cast<WParam>(softKey)));
}

Window MenuBar::OpenPopup() const {
  return Window(static_cast<uint32_t>(window_.Send(MBM_GETOPENPOPUP)));
}

void RegisterMenuBarClass() {
  RegisterClass(
      kMenuBarClass, [] { return std::make_unique<MenuBarProcedure>(); }, kSoftKeyBandColor);
}

}  // namespace ui
