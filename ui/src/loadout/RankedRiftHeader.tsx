// The ranked page's head: its title, the client's connection and the refresh of both lists.
import { RefreshCw } from "lucide-react";
import { inactiveButton } from "../shared/inactive";
import { kSpinning } from "../shared/Spinner";
import "./loadout.css";

export function RankedRiftHeader({ connected, loading, onRefresh }: { connected: boolean; loading: boolean; onRefresh: () => void }) {
  return (
    <header className="ranked-rift-header">
      <div>
        <small>SUMMONER&apos;S RIFT</small>
        <h1>召唤师峡谷</h1>
        <p>按客户端分配位置自动准备符文与出装，所有统计均为当前排位版本数据。</p>
      </div>
      <div className="ranked-rift-header-actions">
        <span className={`ranked-status-dot${connected ? " connected" : ""}`} />
        <span>{connected ? "客户端已连接" : "等待客户端"}</span>
        <button type="button" {...inactiveButton(loading, onRefresh)}>
          <RefreshCw size={14} className={loading ? kSpinning : undefined} aria-hidden="true" />
          刷新数据
        </button>
      </div>
    </header>
  );
}
