// Runs at document start in every frame of a proxied web view. The engine
// hands request bodies to no one, so this script posts each body to native
// code before the request leaves, where the scheme handler puts it back.
(function () {
  'use strict';
  if (window.__vqaPageHook) return;
  window.__vqaPageHook = true;

  // Bodies above this many characters travel as slices.
  var SLICE = 256 * 1024;
  var nextRandom = 1;
  var inFlight = {};

  function handler(name) {
    var w = window.webkit;
    return w && w.messageHandlers && w.messageHandlers[name];
  }
  function post(name, body) {
    var h = handler(name);
    if (!h) return false;
    try {
      h.postMessage(body);
      return true;
    } catch (e) {
      return false;
    }
  }
  function absolute(url) {
    try {
      return new URL(String(url), document.baseURI).href;
    } catch (e) {
      return String(url);
    }
  }
  // A URL as XHR resolves it: its query escaped in the document's character
  // set, where fetch and the URL parser escape in UTF-8.
  var resolver = document.createElement('a');
  function documentURL(url) {
    resolver.href = String(url);
    return resolver.href || absolute(url);
  }
  function isBodyMethod(method) {
    var m = String(method || 'GET').toUpperCase();
    return m === 'POST' || m === 'PUT';
  }
  function mediaType(contentType) {
    return contentType ? String(contentType).split(';')[0].trim().toLowerCase() : '';
  }
  function utf8(text) {
    return new TextEncoder().encode(text);
  }
  function base64(bytes) {
    var s = '';
    for (var i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }
  function readBlob(blob) {
    return new Promise(function (resolve, reject) {
      var reader = new FileReader();
      reader.onload = function () { resolve(base64(new Uint8Array(reader.result))); };
      reader.onerror = function () { reject(reader.error); };
      reader.readAsArrayBuffer(blob);
    });
  }
  // The bytes a form's urlencoded serializer writes.
  function formEscape(text) {
    return encodeURIComponent(text).replace(/%20/g, '+').replace(/[!'()~]/g, function (c) {
      return '%' + c.charCodeAt(0).toString(16).toUpperCase();
    });
  }
  function lineBreaks(text) {
    return String(text).replace(/\r\n|\r|\n/g, '\r\n');
  }

  // Posts one body, sliced when long. `message` holds every key but "url".
  function sendBody(url, message) {
    message.url = encodeURIComponent(url);
    var data = message.data;
    var elements = Array.isArray(data) ? data : [data];
    var total = 0;
    for (var i = 0; i < elements.length; i++) total += String(elements[i]).length;
    if (total <= SLICE) {
      if (!post('HSWebProxyBridge', message)) throw new Error('bridge missing');
      return;
    }
    for (var e = 0; e < elements.length; e++) {
      var text = String(elements[e]);
      var at = 0;
      do {
        var end = Math.min(at + SLICE, text.length);
        // A character of two code units stays in one slice: apart, neither half is text.
        var last = text.charCodeAt(end - 1);
        if (end < text.length && last >= 0xD800 && last <= 0xDBFF) end--;
        post('HSWebProxyBridge', {url: message.url, slice: true, requestDataComplete: false,
                                  elementfirstSlice: at === 0, data: text.substring(at, end)});
        at = end;
      } while (at < text.length);
    }
    var closing = {};
    for (var k in message) if (k !== 'data') closing[k] = message[k];
    closing.slice = true;
    closing.requestDataComplete = true;
    post('HSWebProxyBridge', closing);
  }

  function fail(url, error) {
    post('HSWebProxyBridge', {url: encodeURIComponent(url), error: String(error && error.message || error)});
  }

  // Quotes and line breaks in a part's name or file name, as the engine writes
  // them into its header: a name goes there as it is decoded.
  function headerText(text) {
    return String(text).replace(/"/g, '%22').replace(/\r/g, '%0D').replace(/\n/g, '%0A');
  }
  function partName(name) {
    return encodeURIComponent(headerText(lineBreaks(name)));
  }
  function fieldEntry(name, value) {
    return partName(name) + '=' + encodeURIComponent(lineBreaks(value));
  }
  // Multipart list entries of fields alone, at once.
  function fieldEntries(pairs) {
    return pairs.map(function (pair) { return fieldEntry(pair[0], pair[1]); });
  }
  // Multipart list entries; files need reading, so this answers a promise.
  function multipartEntries(pairs) {
    var jobs = pairs.map(function (pair) {
      var name = pair[0], value = pair[1];
      if (typeof Blob !== 'undefined' && value instanceof Blob) {
        var filename = value.name !== undefined ? value.name : 'blob';
        var type = value.type || 'application/octet-stream';
        return readBlob(value).then(function (b64) {
          // The file name goes as it came, so an "&" in it, which would end it, goes escaped.
          return ['blob://name=' + partName(name) + '&filename=' + headerText(filename).replace(/&/g, '%26') +
                  '&type=' + encodeURIComponent(type) + '&data=next', b64];
        });
      }
      return Promise.resolve([fieldEntry(name, value)]);
    });
    return Promise.all(jobs).then(function (parts) { return [].concat.apply([], parts); });
  }

  function formDataPairs(formData) {
    var pairs = [];
    formData.forEach(function (value, name) { pairs.push([name, value]); });
    return pairs;
  }
  function hasBlob(pairs) {
    return pairs.some(function (p) { return typeof Blob !== 'undefined' && p[1] instanceof Blob; });
  }

  // Describes `body` as the bridge wants it; calls back at once or, for
  // bodies that must be read first, after a "delay" message.
  function describe(url, body, contentType, requestType, done) {
    var later = function (promise) {
      post('HSWebProxyBridge', {url: encodeURIComponent(url), delay: 'true'});
      promise.then(done, function (e) { fail(url, e); });
    };
    if (body === undefined || body === null) return;
    if (typeof FormData !== 'undefined' && body instanceof FormData) {
      var pairs = formDataPairs(body);
      // Posted before the request leaves; only files must be read first.
      if (!hasBlob(pairs)) {
        done({enctype: 'multipart/form-data', requestType: requestType, data: fieldEntries(pairs)});
        return;
      }
      later(multipartEntries(pairs).then(function (entries) {
        return {enctype: 'multipart/form-data', requestType: requestType, data: entries};
      }));
      return;
    }
    var type = mediaType(contentType);
    if (typeof Blob !== 'undefined' && body instanceof Blob) {
      later(readBlob(body).then(function (b64) {
        return {enctype: type || mediaType(body.type), requestType: requestType, blob: '1', data: b64};
      }));
      return;
    }
    var bytes;
    if (body instanceof ArrayBuffer) bytes = new Uint8Array(body);
    else if (ArrayBuffer.isView(body)) bytes = new Uint8Array(body.buffer, body.byteOffset, body.byteLength);
    else bytes = utf8(String(body));
    done({enctype: type, requestType: requestType, blob: '1', data: base64(bytes)});
  }

  // A document goes as XHR serializes it: an HTML document as the markup of its
  // nodes, any other as XML.
  // A document of any frame.
  function isDocument(body) {
    return body !== null && typeof body === 'object' && body.nodeType === 9 &&
           /Document\]$/.test(Object.prototype.toString.call(body));
  }
  function serialized(doc) {
    var serializer = new XMLSerializer();
    if (Object.prototype.toString.call(doc) !== '[object HTMLDocument]') return serializer.serializeToString(doc);
    var text = '';
    for (var node = doc.firstChild; node; node = node.nextSibling)
      text += node.nodeType === 1 ? node.outerHTML : serializer.serializeToString(node);
    return text;
  }

  // Several bodies in flight to one URL: tag the URL and each request.
  function tagged(url) {
    var key = absolute(url);
    if (!inFlight[key]) return null;
    // A number in the message, as native code compares it; its decimal text in the header.
    var random = nextRandom++;
    var sep = key.indexOf('?') < 0 ? '?' : '&';
    return {url: key + sep + 'vqaNetHandleCheck=1', random: random};
  }
  function enter(url) { inFlight[url] = (inFlight[url] || 0) + 1; }
  function leave(url) { if (inFlight[url] && --inFlight[url] === 0) delete inFlight[url]; }

  // XMLHttpRequest.
  var XHR = window.XMLHttpRequest && window.XMLHttpRequest.prototype;
  if (XHR) {
    var open = XHR.open, send = XHR.send, setHeader = XHR.setRequestHeader;
    XHR.open = function (method, url) {
      this.__vqa = {method: method, url: documentURL(url), args: Array.prototype.slice.call(arguments), headers: []};
      return open.apply(this, arguments);
    };
    XHR.setRequestHeader = function (name, value) {
      if (this.__vqa) this.__vqa.headers.push([name, value]);
      return setHeader.apply(this, arguments);
    };
    XHR.send = function (body) {
      var info = this.__vqa;
      if (info && isBodyMethod(info.method) && body !== undefined && body !== null) {
        var url = info.url;
        var tag = tagged(url);
        if (tag) {
          var args = info.args.slice();
          args[1] = tag.url;
          open.apply(this, args);
          for (var i = 0; i < info.headers.length; i++) setHeader.call(this, info.headers[i][0], info.headers[i][1]);
          setHeader.call(this, 'random', String(tag.random));
          url = tag.url;
        }
        var contentType = null;
        for (var h = 0; h < info.headers.length; h++)
          if (String(info.headers[h][0]).toLowerCase() === 'content-type') contentType = info.headers[h][1];
        var plainUrl = info.url;
        enter(plainUrl);
        this.addEventListener('loadend', function () { leave(plainUrl); });
        try {
          describe(url, isDocument(body) ? serialized(body) : body, contentType, 1, function (message) {
            if (tag) message.random = tag.random;
            sendBody(url, message);
          });
        } catch (e) {
          fail(url, e);
        }
      }
      return send.apply(this, arguments);
    };
  }

  // fetch.
  if (window.fetch) {
    var originalFetch = window.fetch;
    window.fetch = function (input, init) {
      var request = input instanceof Request ? input : null;
      var method = (init && init.method) || (request && request.method) || 'GET';
      var body = init && init.body;
      if (isBodyMethod(method) && (body === undefined || body === null) && request && !(init && 'body' in init)) {
        // The body is the request's own: read first, it goes on as one given with the request.
        var self = this;
        return request.clone().arrayBuffer().then(function (bytes) {
          var copy = {};
          ['method', 'headers', 'credentials', 'cache', 'redirect', 'referrer', 'referrerPolicy', 'integrity',
           'keepalive', 'signal'].forEach(function (k) { if (request[k] !== undefined) copy[k] = request[k]; });
          if (request.mode !== 'navigate') copy.mode = request.mode;
          for (var k in init) copy[k] = init[k];
          copy.body = bytes;
          return window.fetch.call(self, request.url, copy);
        });
      }
      if (!isBodyMethod(method) || body === undefined || body === null) return originalFetch.apply(this, arguments);
      var url = absolute(request ? request.url : input);
      var headers = new Headers((init && init.headers) || (request && request.headers) || {});
      var tag = tagged(url);
      var target = url;
      var options = {};
      for (var k in init) options[k] = init[k];
      if (tag) {
        headers.set('random', String(tag.random));
        target = tag.url;
      }
      options.headers = headers;
      try {
        describe(target, body, headers.get('content-type'), 2, function (message) {
          if (tag) message.random = tag.random;
          sendBody(target, message);
        });
      } catch (e) {
        fail(target, e);
      }
      enter(url);
      var result = originalFetch.call(this, target, options);
      result.then(function () { leave(url); }, function () { leave(url); });
      return result;
    };
  }

  // Forms, sent by the submit button or by form.submit().
  // Whether this engine's FormData takes the submitting button; older ones ignore it.
  var formDataTakesSubmitter = (function () {
    try {
      var form = document.createElement('form'), button = document.createElement('button');
      button.name = 'vqa';
      form.appendChild(button);
      return new FormData(form, button).has('vqa');
    } catch (e) {
      return false;
    }
  })();
  // The last click, while its task runs: an image button that it makes submit
  // sends the point clicked, from its padding box's corner (0, 0 without a
  // click, as from the keyboard).
  var lastClick = null;
  window.addEventListener('click', function (event) {
    var click = lastClick = {target: event.target, x: Math.trunc(event.offsetX) || 0, y: Math.trunc(event.offsetY) || 0};
    setTimeout(function () { if (lastClick === click) lastClick = null; }, 0);
  }, true);
  // The entries the engine sends: a named submitting button's own, or an image
  // button's point as "name.x" and "name.y" ("x" and "y" without a name), in
  // the button's place.
  function formData(form, submitter) {
    if (!submitter) return new FormData(form);
    var image = submitter.type === 'image';
    if (formDataTakesSubmitter && !image) return new FormData(form, submitter);
    if ((!image && !submitter.name) || !submitter.parentNode) return new FormData(form);
    var entries = [[submitter.name, submitter.value]];
    if (image) {
      var click = lastClick && lastClick.target === submitter ? lastClick : {x: 0, y: 0};
      var prefix = submitter.name ? submitter.name + '.' : '';
      entries = [[prefix + 'x', String(click.x)], [prefix + 'y', String(click.y)]];
    }
    var stands = entries.map(function (entry) {
      var stand = document.createElement('input');
      stand.type = 'hidden';
      stand.name = entry[0];
      stand.value = entry[1];
      if (submitter.getAttribute('form')) stand.setAttribute('form', submitter.getAttribute('form'));
      return stand;
    });
    var after = submitter.nextSibling;
    stands.forEach(function (stand) { submitter.parentNode.insertBefore(stand, after); });
    try {
      return new FormData(form);
    } finally {
      stands.forEach(function (stand) { stand.parentNode.removeChild(stand); });
    }
  }
  function formBody(form, submitter) {
    var data = formData(form, submitter);
    var pairs = formDataPairs(data);
    var enctype = String(form.enctype || 'application/x-www-form-urlencoded').toLowerCase();
    var url = absolute(form.action || document.URL);
    if (enctype === 'multipart/form-data') {
      if (!hasBlob(pairs)) {
        sendBody(url, {enctype: enctype, requestType: 3, data: fieldEntries(pairs)});
        return;
      }
      post('HSWebProxyBridge', {url: encodeURIComponent(url), delay: 'true'});
      multipartEntries(pairs).then(function (entries) {
        sendBody(url, {enctype: enctype, requestType: 3, data: entries});
      }, function (e) { fail(url, e); });
      return;
    }
    var entries = pairs.map(function (p) {
      var value = typeof p[1] === 'string' ? p[1] : p[1].name;
      if (enctype === 'text/plain') return p[0] + '=' + lineBreaks(value);
      return formEscape(p[0]) + '=' + formEscape(lineBreaks(value));
    });
    // The plain serializer ends every line; a last empty entry makes the join do the same.
    if (enctype === 'text/plain') entries.push('');
    var message = {enctype: enctype === 'text/plain' ? enctype : 'application/x-www-form-urlencoded',
                   requestType: 3, data: entries};
    // The engine escapes a form in the page's character set; ours escapes in UTF-8, so
    // native code re-escapes when told the page's set. It re-escapes "GBK" in GB 18030,
    // which is a gb18030 page's set, so such a page names its set so.
    var charset = document.characterSet;
    if (charset) message.encodeType = charset.toLowerCase() === 'gb18030' ? 'GBK' : charset;
    sendBody(url, message);
  }
  document.addEventListener('submit', function (event) {
    var form = event.target;
    if (event.defaultPrevented || !form || !isBodyMethod(form.method)) return;
    try { formBody(form, event.submitter); } catch (e) { fail(absolute(form.action), e); }
  }, false);
  var formSubmit = HTMLFormElement.prototype.submit;
  HTMLFormElement.prototype.submit = function () {
    if (isBodyMethod(this.method)) {
      try { formBody(this, null); } catch (e) { fail(absolute(this.action), e); }
    }
    return formSubmit.apply(this, arguments);
  };

  // The path of a cookie set without one of its own (RFC 6265 5.1.4): the
  // page's directory, as the engine stores it.
  function defaultCookiePath() {
    var path = location.pathname;
    if (!path || path.charAt(0) !== '/') return '/';
    var last = path.lastIndexOf('/');
    return last <= 0 ? '/' : path.slice(0, last);
  }

  // Cookies the page sets go to the native store too.
  var cookieProperty = Object.getOwnPropertyDescriptor(Document.prototype, 'cookie');
  if (cookieProperty && cookieProperty.set) {
    Object.defineProperty(document, 'cookie', {
      configurable: true,
      get: function () { return cookieProperty.get.call(document); },
      set: function (text) {
        cookieProperty.set.call(document, text);
        var parts = String(text).split(';');
        var first = parts.shift();
        var eq = first.indexOf('=');
        if (eq <= 0) return;
        var report = {type: 'wksSyncToNa', name: first.slice(0, eq).trim(), value: first.slice(eq + 1).trim(),
                      path: defaultCookiePath(), domain: location.hostname};
        parts.forEach(function (attribute) {
          var at = attribute.indexOf('=');
          var key = (at < 0 ? attribute : attribute.slice(0, at)).trim().toLowerCase();
          var value = at < 0 ? '' : attribute.slice(at + 1).trim();
          if (key === 'path' && value.charAt(0) === '/') report.path = value;
          else if (key === 'domain' && value) report.domain = value;
          else if (key === 'max-age') report.maxAge = value;
          else if (key === 'expires') report.expires = value;
          else if (key === 'secure') report.secure = 'true';
        });
        post('VQAWKWebViewSyncCookieProtocol', report);
      }
    });
  }
})();
