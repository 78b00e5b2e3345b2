// The render entry. The bridge module is imported first so that window.__VORN_IPC__ exists
// before anything subscribes.
import { currentWindowLabel, hasBridge } from "./bridge";
// The base rules, the frame and the layers of the dialogs load first: every feature's
// stylesheet comes after them.
import "./styles/index.css";
import "./app/app.css";
import "./styles/layers.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppRoot } from "./app/AppRoot";
import { ToastRegion } from "./app/ToastRegion";
import { ViewportScale } from "./app/ViewportScale";
import { setupTexts } from "./i18n";
import { MayhemOverlayView } from "./pages/MayhemOverlayView";

setupTexts();

const root = createRoot(document.getElementById("root")!);

if (hasBridge() && currentWindowLabel() === "mayhem-overlay") {
  document.documentElement.classList.add("mayhem-overlay-window");
  root.render(
    <StrictMode>
      <MayhemOverlayView />
    </StrictMode>,
  );
} else {
  root.render(
    <StrictMode>
      <ViewportScale>
        <AppRoot />
        <ToastRegion />
      </ViewportScale>
    </StrictMode>,
  );
}
