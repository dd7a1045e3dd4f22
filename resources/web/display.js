// The room display in a browser. It follows the program's event stream (or, when its
// address says #mqtt=<ws or wss URL>&topic=<topic>, the broker's WebSocket listener) and
// shows each state as it comes. A state arrives at least every two seconds; when none
// has come for LostAfterMs the clock is greyed and "Connection lost" shown, until states
// come again. It reconnects by itself, also to a program started again. Through the
// broker, only a state the program is publishing now counts as live: the state the broker
// kept (retained) is shown greyed until the next one comes, and the program's "online"
// topic saying "false" (the broker says so when the program is gone) greys it at once.
'use strict';

(function () {
  const LostAfterMs = 2500;
  const RetryMs = 1000;

  const texts = JSON.parse(document.getElementById('texts').textContent || '{}');
  let lang = document.documentElement.lang === 'ja' ? 'ja' : 'en';
  let lastMessageAt = 0;
  let lost = false;
  let shown = null;

  const element = id => document.getElementById(id);
  const text = key => ((texts[lang] || {})[key]) || ((texts.en || {})[key]) || '';

  function applyTexts() {
    document.documentElement.lang = lang;
    element('remainCaption').textContent = text('remaining');
    element('nextInCaption').textContent = text('nextIn');
    element('lost').textContent = text('lost');
    document.title = shown && shown.room ? text('title') + ' – ' + shown.room : text('title');
  }

  function setLost(isLost) {
    if (isLost === lost)
      return;
    lost = isLost;
    document.body.classList.toggle('lost', lost);
  }

  // `live`: a state just sent by the program, not one kept for late comers.
  function show(state, live = true) {
    if (live) {
      lastMessageAt = Date.now();
      setLost(false);
    }
    if (typeof state !== 'object' || state === null || state.v !== 1)
      return;
    const langChanged = (state.lang === 'ja' ? 'ja' : 'en') !== lang;
    lang = state.lang === 'ja' ? 'ja' : 'en';
    const roomChanged = !shown || shown.room !== state.room;
    shown = state;
    if (langChanged || roomChanged)
      applyTexts();
    element('remain').textContent = state.remainingText || '--:--';
    element('nextIn').textContent = state.nextInText || '--:--';
    element('nextText').textContent = state.next || '';
    element('speaking').textContent = state.speaking || '';
    element('state').textContent =
      state.state === 'paused' ? text('paused') : state.state === 'stopped' ? text('stopped') : '';
    document.body.dataset.state = state.state;
  }

  function parse(data) {
    try {
      return JSON.parse(data);
    } catch (e) {
      return null;
    }
  }

  // The program's own event stream (Server-Sent Events), opened again after each loss.
  function followProgram() {
    const source = new EventSource('events');
    source.onmessage = event => show(parse(event.data));
    source.onerror = () => {
      source.close();
      setTimeout(followProgram, RetryMs);
    };
  }

  // A broker's WebSocket listener, spoken to as an MQTT 3.1.1 client that subscribes to
  // one topic at QoS 0: just enough of the protocol to receive the retained state and
  // each one published after it.
  function followBroker(url, topic) {
    const onlineTopic = topic.replace(/\/state$/, '/online');
    const encoder = new TextEncoder();
    const decoder = new TextDecoder();
    const utf8 = s => {
      const bytes = encoder.encode(s);
      return [bytes.length >> 8, bytes.length & 255, ...bytes];
    };
    const lengthBytes = n => {
      const out = [];
      do {
        let digit = n % 128;
        n = Math.floor(n / 128);
        if (n > 0)
          digit |= 128;
        out.push(digit);
      } while (n > 0);
      return out;
    };
    const packet = (head, body) => new Uint8Array([head, ...lengthBytes(body.length), ...body]);

    let socket;
    try {
      socket = new WebSocket(url, ['mqtt']);
    } catch (e) {
      setTimeout(() => followBroker(url, topic), RetryMs);
      return;
    }
    socket.binaryType = 'arraybuffer';
    let pending = new Uint8Array(0);
    let pinger = 0;
    socket.onopen = () => {
      const client = 'voxtide-page-' + Math.random().toString(36).slice(2, 10);
      socket.send(packet(0x10, [...utf8('MQTT'), 4, 0x02, 0, 30, ...utf8(client)]));
      socket.send(packet(0x82, [0, 1, ...utf8(topic), 0, ...(onlineTopic !== topic ? [...utf8(onlineTopic), 0] : [])]));
      pinger = setInterval(() => socket.send(new Uint8Array([0xc0, 0])), 20000);
    };
    socket.onmessage = event => {
      const incoming = new Uint8Array(event.data);
      const joined = new Uint8Array(pending.length + incoming.length);
      joined.set(pending);
      joined.set(incoming, pending.length);
      pending = joined;
      for (;;) {
        let length = 0;
        let factor = 1;
        let at = 1;
        for (; at < pending.length && at <= 4; ++at) {
          length += (pending[at] & 127) * factor;
          factor *= 128;
          if ((pending[at] & 128) === 0)
            break;
        }
        if (at >= pending.length || pending.length < at + 1 + length)
          return;
        const start = at + 1;
        const end = start + length;
        if ((pending[0] >> 4) === 3) {
          const qos = (pending[0] >> 1) & 3;
          const retained = (pending[0] & 1) === 1;
          const topicLength = (pending[start] << 8) | pending[start + 1];
          const name = decoder.decode(pending.slice(start + 2, start + 2 + topicLength));
          const payloadAt = start + 2 + topicLength + (qos > 0 ? 2 : 0);
          const payload = decoder.decode(pending.slice(payloadAt, end));
          if (name === onlineTopic) {
            if (payload !== 'true') {
              lastMessageAt = 0;
              setLost(true);
            }
          } else {
            show(parse(payload), !retained);
          }
        }
        pending = pending.slice(end);
      }
    };
    socket.onclose = () => {
      clearInterval(pinger);
      setTimeout(() => followBroker(url, topic), RetryMs);
    };
  }

  applyTexts();
  const options = new URLSearchParams(location.hash.slice(1));
  const broker = options.get('mqtt');
  if (broker && /^wss?:\/\//.test(broker))
    followBroker(broker, options.get('topic') || 'voxtide/room/state');
  else
    followProgram();
  setInterval(() => setLost(Date.now() - lastMessageAt > LostAfterMs), 250);
})();
